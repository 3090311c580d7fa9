#pragma once
// The clock as components see it. The world sets it before each phase of a frame; nothing in
// the engine reads a wall clock, so the caller of World::frame decides how time passes.

#include <cstdint>

namespace lumora {

struct Time {
  static constexpr float kFixedStep = 0.02f;           ///< seconds per fixed step, as components see it
  static constexpr double kFixedStepSeconds = 0.02;    ///< the same, for the clock's own accounting
  static constexpr double kMaxOwedPerFrame = 1.0 / 3;  ///< seconds a frame may add to the owed time

  double now = 0;                     ///< seconds of game time at the current frame
  float deltaTime = 0;                ///< seconds: the fixed step inside a fixed step, else the frame's
  float fixedDeltaTime = kFixedStep;  ///< seconds per fixed step
  std::uint64_t frameCount = 0;       ///< frames begun so far; the current frame's number
  bool inFixedStep = false;           ///< true while fixed steps run
};

}  // namespace lumora
