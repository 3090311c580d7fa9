#pragma once
// The windowed loop: the headless loop with a real clock and drawing. It opens the window,
// loads the first scene while the shaders warm up, then runs frames until the window closes
// (or SIGINT/SIGTERM), the game quits, or, for a screenshot, the game time is used up.
//
// Playing: dt from SDL's performance counter (World::frame clamps it); P or Escape pauses and
// resumes the game clock, and losing focus or being minimised pauses it until focus returns.
// While paused no World::frame runs, but the scene is still drawn.
// Screenshot: every frame is exactly 1/60 s of game time, as headless, input comes only from the
// script, and the last frame is written as a PNG before the program ends.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace lumora {

class ScriptPlayer;
class World;

struct WindowedRun {
  World& world;
  ScriptPlayer& player;
  std::filesystem::path assets;
  std::string scene;                                ///< the first scene
  std::optional<std::filesystem::path> screenshot;  ///< write the last frame here, then end
  double seconds = 60;                              ///< game time of a screenshot run
  std::ostream& log;
};

/// Runs the game in a window. Throws WindowError (no window, an interrupted or unwritable
/// screenshot: exit 1) and LoadError (a bad scene or model file: exit 2).
void runWindowed(const WindowedRun& run);

}  // namespace lumora
