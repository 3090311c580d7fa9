#pragma once
// Parsed command-line options. Parsing checks every value, so the runner never sees a bad one.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumora {

/// A usage error: the message is printed with a pointer to --help, and the exit status is 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  enum class Mode { Window, Headless, Store, Replay, Verify, Runs, Board, Help, Version } mode = Mode::Window;

  std::optional<std::filesystem::path> dataDir;     ///< --data-dir; default: the user's data folder
  std::optional<std::filesystem::path> assets;      ///< --assets; default: installed or source assets
  std::string scene = "LumoraScene";                ///< --scene: the first scene
  std::optional<std::uint64_t> seed;                ///< --seed; default: a fresh seed each launch
  double seconds = 60;                              ///< --seconds: game time to run headless or for a screenshot
  std::optional<std::filesystem::path> input;       ///< --input: input script
  bool dumpStore = false;                           ///< --dump-store
  bool dumpScene = false;                           ///< --dump-scene
  std::optional<std::filesystem::path> screenshot;  ///< --screenshot: windowed, write the last frame as PNG
  bool record = true;                               ///< --no-record clears it: the game is not recorded
  bool autopilot = false;                           ///< --autopilot: steer the car toward the road's centre line
  double reaction = 0.2;                            ///< --reaction: the autopilot's delay, seconds
  std::optional<std::filesystem::path>
      frameTimes;  ///< --frame-times: windowed, for benchmarks (FrameTimes in Windowed.h)
  struct Size {
    int width = 0, height = 0;  ///< pixels, each at least 1
    bool operator==(const Size&) const = default;
  };
  std::optional<Size> window;  ///< --window: windowed, the window's size from its first frame

  std::optional<std::string> board;  ///< --board: the online board's address, kept as the settings' address

  std::vector<std::string> storeArgs;  ///< store and runs modes: the verb and its operands; replay, verify: the file
};

Options parseOptions(const std::vector<std::string>& args);

/// The text of --help: the ways to run the program, then one line for each flag parseOptions reads.
const std::string& usage();

}  // namespace lumora
