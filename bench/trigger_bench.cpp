// The physics step as the number of trigger volumes grows from 100 to 100,000: pickups (small
// trigger boxes) strewn along a straight road in three lanes, 4 m apart, in the order a track's
// generator lays them out, and the car (a trigger box) driving up and down the road's first
// 80 m, in and out of a pickup every few steps. Three costs, each per trigger in `per_trigger`,
// which stays about level when a cost grows linearly:
//   BM_TriggersJoin   the first steps after they are shown: every volume joins Bullet's world
//                     and settles in its tree of resting volumes (two steps later)
//   BM_TriggersStep   a step once they have joined: every placement copied, the car's pairs
//   BM_TriggersLeave  hiding them all at once (their holder hidden), as leaving a scene does;
//                     `overlapping:1` lays them 0.8 m apart instead, a row of coins each
//                     overlapping the next, so that Bullet holds a pair for every one
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchWorld.h"
#include "engine/physics/Colliders.h"
#include "engine/scene/GameObject.h"

namespace lumora {
namespace {

struct Road {
  explicit Road(int pickups, float apart = 4) {
    for (int i = 0; i < pickups; ++i) {
      GameObject& o = b.world.createObject("pickup " + std::to_string(i));
      o.setParent(&holder);
      o.transform().localPosition = {float(i % 3 - 1) * 3, 0, float(i / 3) * apart};
      o.add<BoxCollider>().isTrigger = true;
    }
    auto& volume = car.add<BoxCollider>();
    volume.isTrigger = true;
    volume.size = {1.6f, 1, 3.2f};
  }

  /// One physics step with the car one step further along; returns the entries heard.
  std::size_t step() {
    z += dz;
    if (z > 80 || z < -4) dz = -dz;
    car.transform().localPosition = {0, 0, z};
    entries.clear();
    b.physics.step(b.world, Time::kFixedStep, entries);
    return entries.size();
  }

  void showPickups(bool shown) { holder.setActive(shown); }

  BenchWorld b;
  GameObject& holder = b.world.createObject("pickups");
  GameObject& car = b.world.createObject("car");
  std::vector<TriggerEntry> entries;
  float z = -4;
  float dz = 0.25f;  // 12.5 m/s at 50 steps a second
};

constexpr int kSettleSteps = 3;  // joined at the first; resting in Bullet's fixed tree at the third

void perTrigger(benchmark::State& state) {
  state.counters["per_trigger"] = benchmark::Counter(
      double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TriggersJoin(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto road = std::make_unique<Road>(int(state.range(0)));
    state.ResumeTiming();
    for (int i = 0; i < kSettleSteps; ++i) road->step();
    state.PauseTiming();
    road.reset();
    state.ResumeTiming();
  }
  perTrigger(state);
}

void BM_TriggersStep(benchmark::State& state) {
  Road road(int(state.range(0)));
  for (int i = 0; i < kSettleSteps; ++i) road.step();
  std::size_t heard = 0;
  for (auto _ : state) heard += road.step();
  benchmark::DoNotOptimize(heard);
  perTrigger(state);
  state.SetLabel(std::to_string(heard) + " entries");
}

void BM_TriggersLeave(benchmark::State& state) {
  Road road(int(state.range(0)), state.range(1) ? 0.8f : 4);
  for (auto _ : state) {
    state.PauseTiming();
    road.showPickups(true);
    for (int i = 0; i < kSettleSteps; ++i) road.step();
    state.ResumeTiming();
    road.showPickups(false);
  }
  perTrigger(state);
}

const std::vector<std::int64_t> kTriggerCounts{100, 1000, 10000, 100000};
BENCHMARK(BM_TriggersJoin)->ArgsProduct({kTriggerCounts})->ArgName("triggers")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriggersStep)->ArgsProduct({kTriggerCounts})->ArgName("triggers")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriggersLeave)
    ->ArgsProduct({kTriggerCounts, {0, 1}})
    ->ArgNames({"triggers", "overlapping"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumora
