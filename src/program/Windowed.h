#pragma once
// The windowed loop: the headless loop with a real clock and drawing. It opens the window,
// loads the first scene while the shaders warm up, then runs frames until the window closes
// (or SIGINT/SIGTERM), the game quits, or, for a screenshot, the game time is used up.
//
// Playing: dt from SDL's performance counter (World::frame clamps it); P or Escape pauses and
// resumes the game clock, and losing focus or being minimised pauses it until focus returns.
// While paused no World::frame runs; the paused picture is drawn once and shown until something
// happens to the window (an event: a key, the pointer, a resize, an uncovered window).
// The screensaver is held off only while a run is on and not paused, never in the menus.
// Frames come at the display's refresh rate (60 Hz when it does not say): the swap waits for the
// display where it can, and the loop sleeps (never spins) until each frame is due.
// Screenshot: every frame is exactly 1/60 s of game time, as headless, input comes only from the
// script, and the last frame is written as a PNG before the program ends.
// Replay: the frames of a recorded run, each given its recorded dt and shown when its time has
// come, so the run plays at the speed it was played; the player's keys only pause it. The frames
// of the game before the run (its menus, earlier runs) are played at once, before anything shows.
// Frame times (--frame-times, either way): each presented frame waits for its GL work and is
// recorded in a FrameTimes file, for benchmarks.

#include <time.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "program/Options.h"

namespace lumora {

class Autopilot;
class RunPlayer;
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
  std::optional<std::filesystem::path> frameTimes{};  ///< for benchmarks: record the frames here (FrameTimes)
  Autopilot* autopilot = nullptr;                     ///< steers before each frame, when given
  std::optional<Options::Size> window{};              ///< the window's size, in place of the display's request
  RunPlayer* replay = nullptr;      ///< plays a recorded run at its own pace in place of the player, when given
  std::uint32_t replayFrom = 0;     ///< a replay's first frame shown: those before it are played at once, unseen
  std::uint32_t replayFrames = 0;   ///< how many frames the replay's file holds, for its progress bar
  std::string replayTitle{};        ///< what run the replay is: track, speed level and score
  std::function<void()> prepare{};  ///< a replay: readies the world once its scene is loaded, unseen
};

/// The file `--frame-times` writes, for benchmarks (bench/window_bench.cpp reads it, and
/// bench/empty_window.cpp writes the same for a window that only clears). Its first line is the
/// moment the first frame was presented, in seconds on CLOCK_MONOTONIC (the clock a launcher
/// reads when it starts the program); then one line per presented frame: its seconds from the
/// start of its work to after its swap. The caller waits for the GL work (glFinish) before it
/// reports a frame, so what the GPU does is counted. Nothing presented, nothing written.
class FrameTimes {
 public:
  explicit FrameTimes(const std::filesystem::path& file) : out_(file) {
    out_.setf(std::ios::fixed);
    out_.precision(9);
  }
  /// Seconds on CLOCK_MONOTONIC.
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  /// Whether the file is open and everything so far went into it.
  bool good() const { return !out_.fail(); }
  /// A frame whose work began at `start` (now()) is presented and its GL work done.
  void presented(double start) {
    double end = now();
    if (first_) out_ << end << '\n';
    first_ = false;
    out_ << end - start << '\n';
  }
  /// Writes out what is buffered; false if any of it could not be written.
  bool finish() {
    out_.flush();
    return good();
  }

 private:
  std::ofstream out_;
  bool first_ = true;
};

/// When the next frame is due, for frames `period` seconds apart: one period after the frame
/// that was due at `due`, which is late when `now` has passed it; the loop sleeps until then and
/// starts at once when late, so one slow frame is made up by the next ones. A loop a whole period
/// or more behind starts a fresh cadence at `now` instead of rushing frames out to catch up.
double nextFrameDue(double due, double now, double period);

/// Runs the game in a window. Throws WindowError (no window, an interrupted or unwritable
/// screenshot, an unwritable frame-times file) and LoadError (a bad scene or model file); both
/// end the program with exit status 1.
void runWindowed(const WindowedRun& run);

}  // namespace lumora
