#pragma once
// A driver for tuning and demos: it steers the car in play ("auto(Clone)") through the axis
// "Horizontal" only, as a player at the keys would, toward a point ahead on the road's centre
// line. It reacts late: what it does now follows from where the car was `reaction` seconds ago,
// so as the car speeds up it falls behind, as a person does, and in the end leaves the road.
// It looks ahead along the road in proportion to speed (a point about kLookAheadSeconds away) and
// knows how sharply the car turns at full lock (from the car's speed and turnSpeed).
// It never presses anything: runs are started by the player or an input script.

#include <deque>

#include "platform/math/Vec3.h"
#include "platform/scene/Ref.h"

namespace lumora {

class World;

class Autopilot {
 public:
  static constexpr double kDefaultReaction = 0.2;   ///< seconds, like a person
  static constexpr float kLookAheadSeconds = 0.5f;  ///< how far ahead it aims, in time at the present speed
  static constexpr float kMinLookAhead = 8;         ///< road units, at a crawl

  explicit Autopilot(double reactionSeconds = kDefaultReaction) : reaction_(reactionSeconds) {}

  /// Sets the axis target for the frame that starts at game time `now`.
  void steer(World& world, double now);

 private:
  struct Seen {
    double time;
    Vec3 position, heading;
  };
  double reaction_;
  std::deque<Seen> seen_;  // the car as it was, oldest first
  ObjectRef car_;          // whose history seen_ holds
};

}  // namespace lumora
