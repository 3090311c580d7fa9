// How long a first-time player lasts: the headless game on each real track at each speed level,
// the car steered by the autopilot with the first-run habits (a glance every 0.1 s, a quarter
// second late, only left, right or neither held), next to the demo driver, a player who knows
// the game (a sight every frame, 0.2 s late, any share of full lock). The tracks, cars and spawn
// points are tuned on these figures (docs/tuning.md, "A first run").
//
// One repetition plays one run from a fresh save: the level saved before the scene loads, Space
// at kStart, frames of 1/60 s as `lumora --headless` plays them, until the car is gone or kCap
// seconds have passed. The game is deterministic: one repetition is the figure. Counters:
//   run_s   seconds from the start of the run to the crash (kCap: it never crashed)
//   laps    laps driven, the distance along the road over its length
//   score   the run's score as the game counts it (fixed steps on the road)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "BenchWorld.h"
#include "app/Autopilot.h"
#include "game/Components.h"
#include "platform/input/Input.h"
#include "platform/road/Road.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ScriptedFrames.h"
#include "platform/scene/World.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

constexpr double kFrame = kScriptedFrame;  // seconds of game time per headless frame
constexpr double kStart = 1;               // game time of the Space that starts the run
constexpr double kCap = 240;               // seconds of run after which it counts as lasting

fs::path assetsDir() { return fs::path(__FILE__).parent_path().parent_path() / "assets"; }

struct Run {
  double seconds = 0, laps = 0, score = 0;
};

Run play(const char* scene, int level, const Autopilot::Habits& habits) {
  BenchWorld g(registerAllComponents, assetsDir());
  g.store->writeFloat("vaikeus", static_cast<float>(level));
  Autopilot driver(habits);
  g.world.loadSceneNow(scene);
  const Road* road = g.world.find("rata(Clone)").get<Road>();
  const float lap = road ? road->path().length() : 1;
  const std::string record =
      std::string("ennatys") + std::to_string(level + (std::string(scene) == "LumoraScene" ? 0 : 4));
  Run run;
  bool started = false;
  float along = -1;  // the car's distance along the road at the last frame
  for (std::uint64_t frame = 0;; ++frame) {
    const double now = double(frame) * kFrame;
    if (frame == std::uint64_t(kStart / kFrame)) g.input.pressKey(Key::Space);
    driver.steer(g.world, now);
    g.world.frame(kFrame);
    ObjectRef car = g.world.find("auto(Clone)");
    if (now < kStart) continue;
    if (!car) {
      for (int i = 0; i < 30; ++i) g.world.frame(kFrame);  // the score is saved a step after the crash
      break;
    }
    started = true;
    run.seconds = now + kFrame - kStart;
    if (road) {
      float here = road->path().nearest(road->transform().inverseTransformPoint(car->transform().position())).distance;
      if (along >= 0) {
        float step = here - along;
        if (step < -lap / 2) step += lap;  // past the start line
        run.laps += step / lap;
      }
      along = here;
    }
    if (run.seconds >= kCap) break;
  }
  run.score = started ? g.store->readFloat(record.c_str()) : 0;
  return run;
}

void BM_FirstRun(benchmark::State& state, const char* scene, bool firstRun) {
  const int level = static_cast<int>(state.range(0));
  const Autopilot::Habits habits = firstRun ? Autopilot::kFirstRun : Autopilot::Habits{};
  for (auto _ : state) {
    Run run = play(scene, level, habits);
    state.counters["run_s"] = run.seconds;
    state.counters["laps"] = run.laps;
    state.counters["score"] = run.score;
  }
}
BENCHMARK_CAPTURE(BM_FirstRun, Countryside_first, "LumoraScene", true)->DenseRange(1, 4)->Iterations(1);
BENCHMARK_CAPTURE(BM_FirstRun, City_first, "LumoraScene2", true)->DenseRange(1, 4)->Iterations(1);
BENCHMARK_CAPTURE(BM_FirstRun, Countryside_demo, "LumoraScene", false)->DenseRange(1, 4)->Iterations(1);
BENCHMARK_CAPTURE(BM_FirstRun, City_demo, "LumoraScene2", false)->DenseRange(1, 4)->Iterations(1);

}  // namespace
}  // namespace lumora
