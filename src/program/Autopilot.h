#pragma once
// A driver for tuning and demos: it steers the car in play ("auto(Clone)") through the axis
// "Horizontal" only, as a player at the keys would, toward a point ahead on the road's centre
// line. It reacts late: what it does now follows from where the car was `reaction` seconds ago,
// so as the car speeds up it falls behind, as a person does, and in the end leaves the road.
// It looks ahead along the road in proportion to speed (a point about kLookAheadSeconds away) and
// knows how sharply the car turns at full lock (from the car's speed and turnSpeed).
// Its Habits make it the demo driver (a sight every frame, the axis anywhere in -1..1) or a
// first-time player (a glance every tenth of a second, only left, right or neither held), the
// player the tracks and cars are tuned for (bench/first_run_bench.cpp).
// It never presses anything: runs are started by the player or an input script.

#include <deque>

#include "engine/math/Vec3.h"
#include "engine/scene/Ref.h"

namespace lumora {

class World;

class Autopilot {
 public:
  static constexpr double kDefaultReaction = 0.2;   ///< seconds, like a person
  static constexpr float kLookAheadSeconds = 0.5f;  ///< how far ahead it aims, in time at the present speed
  static constexpr float kMinLookAhead = 8;         ///< road units, at a crawl
  /// With keys only, the share of full lock the driver wants before holding a key down.
  static constexpr float kKeyThreshold = 0.3f;

  struct Habits {
    double reaction = kDefaultReaction;  ///< seconds from a sight to the hands acting on it
    double lookEvery = 0;                ///< seconds between two sights; 0: every frame
    bool keysOnly = false;               ///< full left, full right or nothing, as on a keyboard
  };
  /// The player who has never driven here before: looks every 0.1 s, acts a quarter second
  /// later, and only on the arrow keys.
  static constexpr Habits kFirstRun{0.25, 0.1, true};

  explicit Autopilot(double reactionSeconds = kDefaultReaction) : habits_{reactionSeconds} {}
  explicit Autopilot(const Habits& habits) : habits_(habits) {}

  /// Sets the axis target for the frame that starts at game time `now`.
  void steer(World& world, double now);

 private:
  struct Seen {
    double time;
    Vec3 position, heading;
  };
  Habits habits_;
  std::deque<Seen> seen_;  // the car as it was, oldest first
  ObjectRef car_;          // whose history seen_ holds
};

}  // namespace lumora
