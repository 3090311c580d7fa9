// What keeping a best run costs the frame it happens in. A game on the proving ground (the game's
// own assets, every component, the recorder on a runs folder under the temporary directory: set
// TMPDIR to measure another disk) waits in the menu, starts a run with Space and crashes into the
// wall; the run ends in that frame, and the recorder keeps it when it beats the kept one.
//
// Each iteration plays the same game twice, side by side: once over an empty runs folder (the
// run is a new best and is kept at the crash) and once over the run it kept (a run that does
// not beat it is dropped). Counters, over all iterations (`--benchmark_min_time` does not apply:
// each benchmark runs a fixed number of games):
//   best_p50_us, best_max_us  the crash frame when the run is kept: median and slowest
//   kept_p50_us, kept_max_us  the crash frame when it is not
//   ghost_p50_us, ghost_max_us  the frame the run starts in over the kept run, which reads it for
//                             the ghost (on the frame's thread)
//   alone_p50_us              the frame the run starts in with no run kept
//   frame_p50_us              a frame of the run, for scale
//   run_kb                    the kept file's size
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/SpeedSettings.h"
#include "engine/input/Input.h"
#include "engine/physics/BulletPhysics.h"
#include "engine/random/Random.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/ScriptedFrames.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "game/Components.h"
#include "replay/KeptRuns.h"
#include "replay/Recorder.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kScene = "ProvingGround";
constexpr int kGamesPerBenchmark = 15;

fs::path assetsDir() { return fs::path(__FILE__).parent_path().parent_path() / "assets"; }

/// The median and the largest of `us`, sorted for it.
std::pair<double, double> medianAndMax(std::vector<double>& us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us.back()};
}

/// The game as the headless runner builds it, recorded into `data`/runs.
struct Game {
  explicit Game(const fs::path& data) : kept(data) {
    registerAllComponents(registry);
    world.setPhysics(&physics);
  }
  Registry registry;
  SceneLoader loader{registry, assetsDir()};
  std::ostringstream log;
  std::unique_ptr<SaveStore> store = SaveStore::inMemory();
  Input input;
  Random random{1};
  BulletPhysics physics;  // outlives the world
  World world{{registry, loader, *store, input, random, log}};
  KeptRuns kept;
  Recorder recorder{world, RunHeader{thisBuild(), 1, kScene, {}, std::nullopt}, kept, log};
};

struct Played {
  double startUs = 0;
  double crashUs = 0;
  std::vector<double> runFramesUs;
};

/// Plays `menuSeconds` in the menu, then a run to its crash, clocking the crash's frame.
Played play(const fs::path& data, double menuSeconds) {
  Game g(data);
  g.world.loadSceneNow(kScene);
  Played p;
  bool wasPlaying = false;
  const auto start = std::uint64_t(menuSeconds / kScriptedFrame);
  for (std::uint64_t frame = 0; frame < start + 60 * 60; ++frame) {
    if (frame == start) g.input.pressKey(Key::Space);
    Clock::time_point t0 = Clock::now();
    g.world.frame(kScriptedFrame);
    const double took = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    auto* speed = g.world.find("SpeedNumber").get<SpeedSettings>();
    const bool playing = speed && speed->playing;
    if (wasPlaying && !playing) {
      p.crashUs = took;
      break;
    }
    if (!wasPlaying && playing) p.startUs = took;
    if (playing) p.runFramesUs.push_back(took);
    wasPlaying = playing;
  }
  return p;
}

void BM_CrashFrame(benchmark::State& state) {
  const fs::path data = fs::temp_directory_path() / ("lumora-run-keep-bench-" + std::to_string(getpid()));
  const double menuSeconds = double(state.range(0));
  std::vector<double> best, kept, alone, ghost, frames;
  for (auto _ : state) {
    fs::remove_all(data);
    Played first = play(data, menuSeconds);  // a new best: kept at the crash
    Played again = play(data, menuSeconds);  // the same run: no better, dropped
    best.push_back(first.crashUs);
    kept.push_back(again.crashUs);
    alone.push_back(first.startUs);
    ghost.push_back(again.startUs);
    frames.insert(frames.end(), first.runFramesUs.begin(), first.runFramesUs.end());
  }
  std::tie(state.counters["best_p50_us"], state.counters["best_max_us"]) = medianAndMax(best);
  std::tie(state.counters["kept_p50_us"], state.counters["kept_max_us"]) = medianAndMax(kept);
  std::tie(state.counters["ghost_p50_us"], state.counters["ghost_max_us"]) = medianAndMax(ghost);
  state.counters["alone_p50_us"] = medianAndMax(alone).first;
  state.counters["frame_p50_us"] = medianAndMax(frames).first;
  state.counters["run_kb"] = double(fs::file_size(KeptRuns(data).fileOf(KeptRuns::idOf(kScene, 2)))) / 1024;
  fs::remove_all(data);
}
// After 1 s in the menu, and after ten minutes of it (a journal of about 70 KB more).
BENCHMARK(BM_CrashFrame)->Arg(1)->Arg(600)->Arg(3600)->Iterations(kGamesPerBenchmark)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumora
