// The headless game on each real track during a run: the scene loaded from the game's own
// assets, every component registered, the save on a real file, the run started with Space and
// the car steered by the autopilot, frames of 1/60 s as `lumora --headless` runs them.
//
// One repetition plays a fresh world: kWarmUp seconds of menu and start, then kMeasured seconds
// of the run with every frame and every physics step clocked. Counters (per repetition; run with
// --benchmark_repetitions=N for medians):
//   game_per_wall  seconds of game time per wall second over the measured frames
//   frame_us       median frame; frame_p99_us its 99th percentile, frame_mean_us the mean
//   step_frame_us  median frame that ran a fixed step; nostep_frame_us one that ran none
//   step_us        step_frame_us - nostep_frame_us: what a fixed step adds to a frame
//   physics_us     median physics step (PhysicsSystem::step alone)
//   physics_share  physics_us / step_us
//   driving        share of measured frames with the car on the road (1: the run lasted)
//   colliders      colliders in the physics world at the end
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/physics/BulletPhysics.h"
#include "engine/random/Random.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/ScriptedFrames.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "game/Components.h"
#include "program/Autopilot.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = kScriptedFrame;  // seconds of game time per headless frame
constexpr double kStart = 2;               // game time of the Space that starts the run
constexpr double kWarmUp = 3;              // seconds played before the clocks start
constexpr double kMeasured = 20;           // seconds of the run that are clocked

fs::path assetsDir() { return fs::path(__FILE__).parent_path().parent_path() / "assets"; }

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

/// The value a share q (0..1) of v lies at or below.
double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  auto at = v.begin() + std::ptrdiff_t(std::min(v.size() - 1, std::size_t(q * double(v.size()))));
  std::nth_element(v.begin(), at, v.end());
  return *at;
}
double median(const std::vector<double>& v) { return quantile(v, 0.5); }

/// Bullet, with each step clocked.
class TimedPhysics : public PhysicsSystem {
 public:
  void step(World& world, float dt, std::vector<TriggerEntry>& entries) override {
    Clock::time_point t0 = Clock::now();
    inner.step(world, dt, entries);
    if (timing) stepsUs.push_back(micros(Clock::now() - t0));
    ++steps;
  }
  void colliderShown(Collider& c) override { inner.colliderShown(c); }
  void colliderHidden(Collider& c) override { inner.colliderHidden(c); }
  void colliderDestroyed(Collider& c) override { inner.colliderDestroyed(c); }
  void layersShown(PhysicsLayers& l) override { inner.layersShown(l); }
  void layersHidden(PhysicsLayers& l) override { inner.layersHidden(l); }

  BulletPhysics inner;
  bool timing = false;
  std::size_t steps = 0;
  std::vector<double> stepsUs;
};

/// The game as the headless runner builds it, on a save in a fresh folder.
struct Game {
  explicit Game(const fs::path& data) : store(SaveStore::open(data, log)) {
    registerAllComponents(registry);
    world.setPhysics(&physics);
  }
  Registry registry;
  SceneLoader loader{registry, assetsDir()};
  std::ostringstream log;
  std::unique_ptr<SaveStore> store;
  Input input;
  Random random{1};
  TimedPhysics physics;  // outlives the world
  World world{{registry, loader, *store, input, random, log}};
};

void BM_HeadlessRun(benchmark::State& state, const char* scene) {
  const fs::path data = fs::temp_directory_path() / ("lumora-headless-bench-" + std::to_string(getpid()));
  for (auto _ : state) {
    fs::remove_all(data);
    Game g(data);
    Autopilot autopilot;
    g.world.loadSceneNow(scene);
    std::vector<double> stepFrames, plainFrames, allFrames;
    std::size_t driving = 0;
    Clock::duration measured{};
    const auto warmUpFrames = std::uint64_t(kWarmUp / kFrame);
    const auto totalFrames = warmUpFrames + std::uint64_t(kMeasured / kFrame);
    for (std::uint64_t frame = 0; frame < totalFrames; ++frame) {
      const double start = double(frame) * kFrame;
      if (frame == std::uint64_t(kStart / kFrame)) g.input.pressKey(Key::Space);
      const bool timed = frame >= warmUpFrames;
      g.physics.timing = timed;
      const std::size_t stepsBefore = g.physics.steps;
      Clock::time_point t0 = Clock::now();
      autopilot.steer(g.world, start);
      g.world.frame(kFrame);
      Clock::duration took = Clock::now() - t0;
      if (!timed) continue;
      measured += took;
      allFrames.push_back(micros(took));
      (g.physics.steps > stepsBefore ? stepFrames : plainFrames).push_back(micros(took));
      if (g.world.find("auto(Clone)")) ++driving;
    }
    state.SetIterationTime(std::chrono::duration<double>(measured).count());
    const double stepFrame = median(stepFrames), plainFrame = median(plainFrames);
    const double physics = median(g.physics.stepsUs);
    state.counters["game_per_wall"] = kMeasured / std::chrono::duration<double>(measured).count();
    state.counters["frame_us"] = median(allFrames);
    state.counters["frame_p99_us"] = quantile(allFrames, 0.99);
    state.counters["frame_mean_us"] = micros(measured) / double(allFrames.size());
    state.counters["step_frame_us"] = stepFrame;
    state.counters["nostep_frame_us"] = plainFrame;
    state.counters["step_us"] = stepFrame - plainFrame;
    state.counters["physics_us"] = physics;
    state.counters["physics_share"] = stepFrame > plainFrame ? physics / (stepFrame - plainFrame) : 0;
    state.counters["driving"] = double(driving) / double(allFrames.size());
    state.counters["colliders"] = double(g.physics.inner.activeColliders());
  }
  fs::remove_all(data);
}
BENCHMARK_CAPTURE(BM_HeadlessRun, LumoraScene, "LumoraScene")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HeadlessRun, LumoraScene2, "LumoraScene2")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumora
