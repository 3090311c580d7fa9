#pragma once
// Repeatable runs. A headless run, a screenshot run, the benchmarks and the tests step the world
// by frames of exactly 1/60 s of game time whatever the machine's speed, so that the same seed
// and input script play the same game every time.

#include <functional>

namespace lumora {

class World;

inline constexpr double kScriptedFrame = 1.0 / 60;  ///< seconds of game time per scripted frame

/// Called before each frame with the frame's start (seconds of game time) and whether it is the
/// run's last frame; false ends the run before that frame.
using BeforeScriptedFrame = std::function<bool(double start, bool last)>;

/// Plays scripted frames from game time 0 until `seconds` of game time are played, `before`
/// ends the run, or the game asks to quit. `after` runs after every frame the run goes on from.
void playScriptedFrames(World& world, double seconds, const BeforeScriptedFrame& before,
                        const std::function<void()>& after = {});

}  // namespace lumora
