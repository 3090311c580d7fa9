#pragma once
// One run of a loaded track played through with the autopilot at the wheel, frame by frame as
// `lumora --headless` plays them: Space once the car stands at the start, then frames until the
// car is gone or the cap is reached. What it measures is the run, not the clock: how long and
// how far the car went, how far it got in its first seconds, and where on the lap it crashed.
// The first-run benchmark and the tests over the real tracks use it.

#include "program/Autopilot.h"

namespace lumora {

class World;

struct AutopilotRun {
  static constexpr double kStart = 1;  ///< game time of the Space that starts the run
  static constexpr double kEarly = 5;  ///< seconds of run that `early` covers
  double seconds = 0;                  ///< from the start to the crash (the cap: it never crashed)
  double laps = 0;                     ///< distance along the road over its length
  double early = 0;                    ///< share of the lap driven in the run's first kEarly seconds
  bool crashed = false;                ///< the car was gone before the cap
  int crashBend = -1;                  ///< RoadPath::nearestBend of the car's last place; -1: no crash
};

/// Plays the run in `world` (its track loaded, its car about to arrive) for at most `cap`
/// seconds after the start, steered by `driver`, and a few frames more after a crash so that
/// the score is saved.
AutopilotRun driveRun(World& world, Autopilot& driver, double cap);

}  // namespace lumora
