// The physics step with the game's usual load: one moving trigger volume (the car) among a few
// hundred static ones (snowmen, walls, pickups). Each step copies every collider's placement,
// updates the broadphase and tests the trigger's pairs.
#include <benchmark/benchmark.h>

#include "BenchWorld.h"
#include "engine/physics/Colliders.h"
#include "engine/scene/GameObject.h"

namespace lumora {
namespace {

void BM_PhysicsStep(benchmark::State& state) {
  BenchWorld b;
  const int statics = int(state.range(0));
  for (int i = 0; i < statics; ++i) {  // a grid 20 wide, 4 m apart
    GameObject& o = b.world.createObject("static " + std::to_string(i));
    o.transform().localPosition = {float(i % 20) * 4, 0, float(i / 20) * 4};
    o.add<BoxCollider>();
  }
  GameObject& car = b.world.createObject("car");
  auto& volume = car.add<BoxCollider>();
  volume.isTrigger = true;
  volume.size = {1.6f, 1, 3.2f};
  std::vector<TriggerEntry> entries;
  float x = -2;
  float dx = 0.25f;  // 12.5 m/s at 50 steps a second: in and out of a box every few steps
  std::size_t heard = 0;
  for (auto _ : state) {
    x += dx;
    if (x > 80 || x < -2) dx = -dx;
    car.transform().localPosition = {x, 0, 8};
    entries.clear();
    b.physics.step(b.world, Time::kFixedStep, entries);
    heard += entries.size();
  }
  benchmark::DoNotOptimize(heard);
  state.SetLabel(std::to_string(statics) + " statics, " + std::to_string(heard) + " entries");
}
BENCHMARK(BM_PhysicsStep)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumora
