// `lumora replay` in a real window, drawn off screen, run in this process: a run kept by a game on
// the proving ground is played from its start (the game's second in the menu before it is played
// unseen); the picture moves, the pause key stops the frames until it is pressed again, and the
// replay ends in the run's last frame with the exit status of verify (0: it played as the file
// claims; 1 and why, for a run that goes another way).
//
// The scene holds an object of the test's own (the assets are a copy with it added), whose update
// in each frame of the replay looks at the last picture drawn and presses the keys, and at
// whether the screensaver is held off.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "GameWindow.h"
#include "engine/scene/Registry.h"
#include "program/Cli.h"
#include "replay/RunFile.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

void press(SDL_Keycode key) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
}

void pressPause() { press(SDLK_p); }

/// What the watcher saw of the replay.
struct Seen {
  bool on = false;  ///< watching: the replay, not the game that recorded the run
  static constexpr std::uint64_t kEarly = 10, kLook = 120, kPause = 200;
  std::uint64_t runStart = 0;  ///< the frame count of the run's first frame
  bool unseenBeforeTheRun = false;
  Image atLook, atPause;  ///< the picture drawn in the frame before each
  std::atomic<bool> resumePressed = false;
  bool resumedBeforeTheNextFrame = false;
  std::uint64_t lastFrame = 0;
  std::thread resumer;
  bool heldWhileRunning = false;  ///< the screensaver, held off in the run's frames
  bool letBeWhilePaused = false;  ///< and let be again while the run stood paused
  /// The later replays: Right (skip ahead) or Escape (leave) pressed a few frames into the run.
  enum class Keys { None, Skip, Leave } keys = Keys::None;
  int unpolled = 0;  ///< frames after Right played with no poll of the window's events before them
};
Seen seen;

/// Looks at the picture drawn in the frame before (an off-screen window keeps it after the swap),
/// pauses the replay in frame kPause and has it resumed a second later.
class ReplayWatch : public Component {
 public:
  void update() override {
    if (!seen.on) return;
    const std::uint64_t frame = world().time().frameCount;
    seen.lastFrame = frame;
    // The window's loop takes every event before each frame it shows: one put in the queue early
    // on still waits there at the run's start only when no frame before it was shown (or waited for).
    if (frame == Seen::kEarly) {
      SDL_Event e{};
      e.type = SDL_USEREVENT;
      SDL_PushEvent(&e);
    }
    if (frame < seen.runStart) {
      seen.unseenBeforeTheRun = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT) == 1;
    }
    auto picture = [this] { return Ui::capture(world().display().width(), world().display().height()); };
    if (frame == Seen::kLook) {
      seen.atLook = picture();
      seen.heldWhileRunning = !SDL_IsScreenSaverEnabled();
    }
    if (seen.keys != Seen::Keys::None) {
      const std::uint64_t at = seen.runStart + 5;
      if (frame == at) press(seen.keys == Seen::Keys::Skip ? SDLK_RIGHT : SDLK_ESCAPE);
      // A user event put in the queue in each frame: still there in the next one, no window frame
      // came between the two, so the second was played at once, unseen.
      if (frame > at + 1 && SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT) > 0)
        ++seen.unpolled;
      if (frame > at) {
        SDL_FlushEvent(SDL_USEREVENT);
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);
      }
      return;
    }
    if (frame == Seen::kPause) {
      seen.atPause = picture();
      pressPause();
      seen.resumer = std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        seen.letBeWhilePaused = SDL_IsScreenSaverEnabled();
        seen.resumePressed = true;
        pressPause();
      });
    }
    if (frame == Seen::kPause + 1) seen.resumedBeforeTheNextFrame = seen.resumePressed;
  }
  static void describe(TypeBuilder<ReplayWatch>&) {}
};

struct Result {
  int status;
  std::string err;
};

Result lumora(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = runCommandLine(args, out, err, [](Registry& r) { r.add<ReplayWatch>("ReplayWatch"); });
  return {status, err.str()};
}

/// The game's assets with the watcher added to the proving ground.
fs::path watchedAssets(const fs::path& dir) {
  fs::path assets = dir / "assets";
  fs::create_directories(assets / "scenes");
  for (const fs::directory_entry& e : fs::directory_iterator(LUMORA_REAL_ASSETS)) {
    if (e.path().filename() != "scenes") fs::create_directory_symlink(e.path(), assets / e.path().filename());
  }
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(LUMORA_REAL_ASSETS) / "scenes")) {
    fs::copy_file(e.path(), assets / "scenes" / e.path().filename());
  }
  fs::path scene = assets / "scenes" / "ProvingGround.json";
  nlohmann::json json = nlohmann::json::parse(std::ifstream(scene));
  json["objects"].push_back({{"name", "Watch"}, {"components", {{{"type", "ReplayWatch"}}}}});
  std::ofstream(scene) << json.dump();
  return assets;
}

/// The run in `in` with its car moved a little in the first fixed step of the run.
std::string withTheCarMoved(std::istream& in) {
  RunReader reader(in);
  std::string out;
  RunWriter writer(out);
  writer.header(reader.header());
  RunFrame frame;
  bool moved = false;
  while (reader.nextFrame(frame)) {
    if (!moved && !frame.placements.empty()) {
      frame.placements[0].position.x += 0.5f;
      moved = true;
    }
    writer.frame(frame);
  }
  RunWriter::end(out, reader.end());
  return out;
}

TEST(ReplayWindow, PlaysTheRunFromItsStartPausesAndEndsWithIt) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TempDir dir;
  const fs::path assets = watchedAssets(dir.path()), data = dir.path() / "data";
  std::ofstream(dir.path() / "aslant.txt") << "1 key Space\n1 axis Horizontal 1\n1.6 axis Horizontal 0\n";
  Result recorded =
      lumora({"--headless", "--assets", assets.string(), "--scene", "ProvingGround", "--seed", "5", "--seconds", "5",
              "--input", (dir.path() / "aslant.txt").string(), "--data-dir", data.string()});
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  const fs::path run = data / "runs" / "ProvingGround-2.run";
  std::ifstream file(run, std::ios::binary);
  RunReader reader(file);
  const RunHeader header = reader.header();
  ASSERT_TRUE(header.start);
  file.seekg(0);
  const RunEnd end = readRunEnd(file);
  // The replay's frames count on from the run's start, as the game's did.
  const std::uint64_t runStart = header.start->clock.frames + 1;
  ASSERT_GT(runStart, Seen::kEarly);
  ASSERT_LT(runStart, Seen::kLook);
  ASSERT_GT(runStart + end.frames, Seen::kPause + 10) << "the run lasts past the pause";

  seen.runStart = runStart;
  seen.on = true;
  Result replayed = lumora({"replay", run.string(), "--assets", assets.string()});
  seen.on = false;
  if (seen.resumer.joinable()) seen.resumer.join();
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_EQ(replayed.err, "");

  ASSERT_EQ(seen.atLook.rgb.size(), seen.atPause.rgb.size());
  ASSERT_FALSE(seen.atLook.rgb.empty());
  const int moved =
      pixelsChangedIn(seen.atLook, seen.atPause, {0, 0, float(seen.atLook.width), float(seen.atLook.height)});
  EXPECT_GT(moved, seen.atLook.width * seen.atLook.height / 100) << "the picture moves as the car drives";
  EXPECT_TRUE(seen.unseenBeforeTheRun) << "the replay shows the run from its start";
  EXPECT_TRUE(seen.resumedBeforeTheNextFrame) << "paused, no frame ran until the key was pressed again";
  EXPECT_TRUE(seen.heldWhileRunning) << "the screensaver waits while the run plays";
  EXPECT_TRUE(seen.letBeWhilePaused) << "and is let be while it stands paused";
  EXPECT_EQ(seen.lastFrame, runStart - 1 + end.frames) << "the replay ends in the run's last frame";

  // The banner: "Replay" in gold at the top of the picture, over the run.
  int gold = 0;
  for (int y = 0; y < seen.atLook.height / 8; ++y) {
    for (int x = 0; x < seen.atLook.width; ++x) {
      const std::uint8_t* p = &seen.atLook.rgb[(static_cast<std::size_t>(y) * seen.atLook.width + x) * 3];
      gold += p[0] > 200 && p[1] > 170 && p[1] < 235 && p[2] < 130;
    }
  }
  EXPECT_GT(gold, 100) << "no Replay banner at the top";

  // Right skips ahead: the rest of the run (under 5 s) is played in one go, to its end.
  seen.keys = Seen::Keys::Skip;
  seen.on = true;
  Result skipped = lumora({"replay", run.string(), "--assets", assets.string()});
  seen.on = false;
  SDL_FlushEvent(SDL_USEREVENT);
  EXPECT_EQ(skipped.status, 0) << skipped.err;
  EXPECT_EQ(seen.lastFrame, runStart - 1 + end.frames);
  EXPECT_GT(seen.unpolled, static_cast<int>(end.frames - end.firstFrame) / 2) << "Right skipped nothing";
  // Escape leaves the replay before its end, with the exit status of a window closed.
  seen.keys = Seen::Keys::Leave;
  seen.on = true;
  Result left = lumora({"replay", run.string(), "--assets", assets.string()});
  seen.on = false;
  SDL_FlushEvent(SDL_USEREVENT);
  seen.keys = Seen::Keys::None;
  EXPECT_EQ(left.status, 0) << left.err;
  EXPECT_LT(seen.lastFrame, end.frames - 30) << "Escape did not leave the replay";

  // A run that goes another way than the game plays it ends there, as verify says.
  std::ifstream in(run, std::ios::binary);
  fs::path edited = dir.path() / "edited.run";
  std::ofstream(edited, std::ios::binary) << withTheCarMoved(in);
  seen.on = true;
  Result other = lumora({"replay", edited.string(), "--assets", assets.string()});
  seen.on = false;
  if (seen.resumer.joinable()) seen.resumer.join();
  EXPECT_EQ(other.status, 1) << other.err;
  EXPECT_NE(other.err.find("does not play as it claims: frame"), std::string::npos) << other.err;
  EXPECT_LT(seen.lastFrame, Seen::kPause) << "it stops where the game goes another way";
}

}  // namespace
}  // namespace lumora::test
