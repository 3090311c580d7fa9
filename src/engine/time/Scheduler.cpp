/*
 * Keeps routines and delayed calls as entries in one list, each with a due time, and runs the due
 * ones frame by frame. Ending an entry only marks it cancelled; a sweep then frees it, at once
 * outside a run or when the run ends. A routine that waits again keeps its entry under a new due
 * time, while a delayed call's entry is spent after one run.
 */
#include "engine/time/Scheduler.h"

#include <algorithm>

namespace lumora {

namespace {
constexpr double kTolerance = 1e-6;  // seconds
}

// Coroutine handles do not free their frames, so routines still suspended are destroyed here by
// hand.
Scheduler::~Scheduler() {
  for (auto& e : entries_) destroyRoutine(*e);
}

void Scheduler::destroyRoutine(Entry& e) {
  if (e.routine) {
    e.routine.destroy();
    e.routine = {};
  }
}

void Scheduler::adopt(Routine routine, Component& owner, double now, std::uint64_t frame) {
  if (routine.done()) return;  // finished within its first part; the Routine frees it
  auto e = std::make_unique<Entry>();
  e->routine = routine.release();
  // The first part left its wait in the promise: at 2.0, wait(0.5) makes the entry due at 2.5.
  e->due = now + e->routine.promise().pendingWait;
  e->madeInFrame = frame;
  e->sequence = nextSequence_++;
  e->owner = &owner;
  entries_.push_back(std::move(e));
}

void Scheduler::delay(std::function<void()> call, Component& owner, float delay, double now, std::uint64_t frame,
                      std::string label) {
  delayUntil(std::move(call), owner, now + delay, frame, std::move(label));
}

void Scheduler::delayUntil(std::function<void()> call, Component& owner, double due, std::uint64_t frame,
                           std::string label) {
  auto e = std::make_unique<Entry>();
  e->call = std::move(call);
  e->due = due;
  e->madeInFrame = frame;
  e->sequence = nextSequence_++;
  e->owner = &owner;
  e->label = std::move(label);
  entries_.push_back(std::move(e));
}

std::vector<Scheduler::PendingCall> Scheduler::delayedCalls(const Component& owner) const {
  std::vector<PendingCall> calls;
  for (const auto& e : entries_) {
    if (e->owner == &owner && e->call && !e->cancelled) calls.push_back({e->label, e->due});
  }
  return calls;
}

void Scheduler::shift(double seconds) {
  for (auto& e : entries_) e->due += seconds;
}

void Scheduler::runDue(double now, std::uint64_t frame) {
  // Picked before anything runs, since running code may append to entries_. The pointers survive
  // its growth because each Entry has its own allocation.
  std::vector<Entry*> due;
  for (auto& e : entries_) {
    if (!e->cancelled && e->madeInFrame < frame && e->due <= now + kTolerance) due.push_back(e.get());
  }
  std::sort(due.begin(), due.end(), [](const Entry* a, const Entry* b) {
    return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
  });

  // While this is set, stopRoutines and forget only mark entries, so the pointers in `due` stay
  // valid.
  inRun_ = true;
  struct Reset {
    Scheduler& s;
    ~Reset() {
      s.inRun_ = false;
      s.sweep();
    }
  } reset{*this};

  for (Entry* e : due) {
    if (e->cancelled) continue;  // stopped by an earlier entry of this frame
    if (e->call) {
      // Marked before the call, so the call no longer finds itself in delayedCalls or
      // pendingCount.
      e->cancelled = true;  // a delayed call runs once
      auto call = std::move(e->call);
      call();
      continue;
    }
    e->running = true;
    e->routine.resume();
    e->running = false;
    // A routine may have cancelled itself while running; its frame is destroyed in the sweep, once
    // it is suspended.
    if (e->cancelled || e->routine.done()) {
      e->cancelled = true;
      continue;
    }
    // Suspended again at a new wait, started in this frame.
    e->due = now + e->routine.promise().pendingWait;
    // Even wait(0) therefore resumes in a later frame, not in this one.
    e->madeInFrame = frame;
    e->sequence = nextSequence_++;
  }
}

void Scheduler::stopRoutines(const Component& owner) {
  for (auto& e : entries_) {
    // Delayed calls have an empty routine handle, which is how they are spared.
    if (e->owner == &owner && e->routine) e->cancelled = true;
  }
  if (!inRun_) sweep();
}

void Scheduler::forget(const Component& owner) {
  for (auto& e : entries_) {
    if (e->owner == &owner) e->cancelled = true;
  }
  if (!inRun_) sweep();
}

void Scheduler::sweep() {
  std::erase_if(entries_, [this](const std::unique_ptr<Entry>& e) {
    if (!e->cancelled || e->running) return false;
    destroyRoutine(*e);
    return true;
  });
}

std::size_t Scheduler::pendingCount() const {
  return std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->cancelled; });
}

}  // namespace lumora
