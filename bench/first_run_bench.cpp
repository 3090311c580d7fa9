// How long a first-time player lasts: the headless game on each real track at each speed level,
// the car steered by the autopilot with the first-run habits (a glance every 0.1 s, a quarter
// second late, only left, right or neither held), next to the demo driver, a player who knows
// the game (a sight every frame, 0.2 s late, any share of full lock). The tracks, cars and spawn
// points are tuned on these figures (docs/tuning.md, "A first run").
//
// One repetition plays one run from a fresh save: the level saved before the scene loads, Space
// once the car stands at the start, frames of 1/60 s as `lumora --headless` plays them, until
// the car is gone or kCap seconds have passed (app/AutopilotRun.h). The game is deterministic:
// one repetition is the figure. Counters:
//   run_s    seconds from the start of the run to the crash (kCap: it never crashed)
//   laps     laps driven, the distance along the road over its length
//   early    per cent of the lap driven in the run's first 5 s
//   bend     the bend nearest the crash, numbered from 1 in the track's corner order (0: none)
//   score    the run's score as the game counts it (fixed steps on the road, pickups)
// BM_Reactions plays the first-run habits at reactions from 0.15 to 0.35 s; BM_CrashPlaces
// counts, over such runs every 0.02 s at levels 1 and 2, the crashes at each bend (b1, b2, ...) and the
// largest share any one bend takes (worst).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchWorld.h"
#include "engine/road/Road.h"
#include "engine/scene/World.h"
#include "game/Components.h"
#include "program/Autopilot.h"
#include "program/AutopilotRun.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

constexpr double kCap = 240;  // seconds of run after which it counts as lasting

fs::path assetsDir() { return fs::path(__FILE__).parent_path().parent_path() / "assets"; }

struct Played {
  AutopilotRun run;
  double score = 0;
  std::size_t bends = 0;
};

Played play(const char* scene, int level, const Autopilot::Habits& habits) {
  BenchWorld g(registerAllComponents, assetsDir());
  g.store->writeFloat("vaikeus", static_cast<float>(level));
  Autopilot driver(habits);
  g.world.loadSceneNow(scene);
  Played p{driveRun(g.world, driver, kCap)};
  const std::string record =
      std::string("ennatys") + std::to_string(level + (std::string(scene) == "LumoraScene" ? 0 : 4));
  p.score = g.store->readFloat(record.c_str());
  if (const Road* road = g.world.find("rata(Clone)").get<Road>()) p.bends = road->path().bends().size();
  return p;
}

void report(benchmark::State& state, const Played& p) {
  state.counters["run_s"] = p.run.seconds;
  state.counters["laps"] = p.run.laps;
  state.counters["early"] = 100 * p.run.early;
  state.counters["bend"] = p.run.crashBend + 1;
  state.counters["score"] = p.score;
}

Autopilot::Habits firstRunAt(double reaction) {
  Autopilot::Habits h = Autopilot::kFirstRun;
  h.reaction = reaction;
  return h;
}

void BM_FirstRun(benchmark::State& state, const char* scene, bool firstRun) {
  const int level = static_cast<int>(state.range(0));
  for (auto _ : state) report(state, play(scene, level, firstRun ? Autopilot::kFirstRun : Autopilot::Habits{}));
}
BENCHMARK_CAPTURE(BM_FirstRun, Countryside_first, "LumoraScene", true)->DenseRange(1, 4)->Iterations(1);
BENCHMARK_CAPTURE(BM_FirstRun, City_first, "LumoraScene2", true)->DenseRange(1, 4)->Iterations(1);
BENCHMARK_CAPTURE(BM_FirstRun, Countryside_demo, "LumoraScene", false)->DenseRange(1, 4)->Iterations(1);
BENCHMARK_CAPTURE(BM_FirstRun, City_demo, "LumoraScene2", false)->DenseRange(1, 4)->Iterations(1);

/// Level, then the reaction in milliseconds.
void BM_Reactions(benchmark::State& state, const char* scene) {
  const int level = static_cast<int>(state.range(0));
  for (auto _ : state) report(state, play(scene, level, firstRunAt(double(state.range(1)) / 1000)));
}
BENCHMARK_CAPTURE(BM_Reactions, Countryside, "LumoraScene")
    ->ArgsProduct({{1, 2}, {150, 200, 250, 300, 350}})
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Reactions, City, "LumoraScene2")->ArgsProduct({{1, 2}, {150, 200, 250, 300, 350}})->Iterations(1);

void BM_CrashPlaces(benchmark::State& state, const char* scene) {
  for (auto _ : state) {
    std::vector<int> counts;
    int crashes = 0;
    for (int level : {1, 2}) {
      for (int ms = 150; ms <= 350; ms += 20) {
        Played p = play(scene, level, firstRunAt(ms / 1000.0));
        counts.resize(std::max(counts.size(), p.bends));
        if (p.run.crashBend < 0) continue;
        ++counts[std::size_t(p.run.crashBend)];
        ++crashes;
      }
    }
    for (std::size_t i = 0; i < counts.size(); ++i) state.counters["b" + std::to_string(i + 1)] = counts[i];
    int most = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    state.counters["worst"] = crashes ? double(most) / crashes : 0;
  }
}
BENCHMARK_CAPTURE(BM_CrashPlaces, Countryside, "LumoraScene")->Iterations(1);
BENCHMARK_CAPTURE(BM_CrashPlaces, City, "LumoraScene2")->Iterations(1);

}  // namespace
}  // namespace lumora
