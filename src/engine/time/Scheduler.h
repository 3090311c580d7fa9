#pragma once
// Keeps the pending parts of timed sequences and the delayed calls, and runs those that are
// due in the routine phase of a frame. Owned by the World; components reach it through
// Component::startRoutine and Component::invoke.
//
// Timing rule for both: an entry made during frame F with a wait of s seconds runs in the
// first frame G > F whose time is at least (time of F) + s. A tolerance of a microsecond keeps
// waits that are whole numbers of frames from slipping a frame through rounding.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Handle.h"
#include "engine/time/Routine.h"

namespace lumora {

class Component;

class Scheduler {
 public:
  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  /// Takes over a routine whose first part has run; drops it if it has already finished.
  void adopt(Routine routine, Component& owner, double now, std::uint64_t frame);
  /// Schedules `call` to run once, `delay` seconds from now. `label` names it for delayedCalls().
  void delay(std::function<void()> call, Component& owner, float delay, double now, std::uint64_t frame,
             std::string label = {});
  /// The same, due at `due` seconds of game time (a run's start put back as it was).
  void delayUntil(std::function<void()> call, Component& owner, double due, std::uint64_t frame, std::string label);

  /// A delayed call not yet run: its label and when it is due.
  struct PendingCall {
    std::string label;
    double due = 0;
  };
  /// The delayed calls `owner` has pending, in the order they were made.
  std::vector<PendingCall> delayedCalls(const Component& owner) const;
  /// Moves every pending entry by `seconds` (the clock set to another time).
  void shift(double seconds);

  /// Runs every entry due in this frame, in order of due time, then of scheduling.
  void runDue(double now, std::uint64_t frame);
  /// Ends the routines of a component (its object was hidden); delayed calls stay.
  void stopRoutines(const Component& owner);
  /// Ends everything a component had scheduled (its object is being destroyed).
  void forget(const Component& owner);

  std::size_t pendingCount() const;  ///< live entries, for tests and the debug view

 private:
  struct Entry {
    double due = 0;  ///< seconds of game time
    std::uint64_t madeInFrame = 0;
    std::uint64_t sequence = 0;  ///< order of scheduling, breaks ties
    const Component* owner = nullptr;
    Routine::Handle routine;     ///< a routine's next part, or
    std::function<void()> call;  ///< a delayed call
    std::string label;           ///< the delayed call's name
    bool cancelled = false;
    bool running = false;  ///< inside its resume right now
  };
  void sweep();
  void destroyRoutine(Entry& e);

  std::vector<std::unique_ptr<Entry>> entries_;
  std::uint64_t nextSequence_ = 0;
  bool inRun_ = false;
};

}  // namespace lumora
