// Finding an object by name must cost the same with 10 or 100,000 objects in the world: the
// game's car spawner and music player look names up every frame.
#include <benchmark/benchmark.h>

#include "BenchWorld.h"

namespace lumora {
namespace {

void BM_FindByName(benchmark::State& state) {
  BenchWorld b;
  for (int64_t i = 0; i < state.range(0); ++i) b.world.createObject("object " + std::to_string(i));
  b.world.createObject("auto(Clone)");
  for (auto _ : state) benchmark::DoNotOptimize(b.world.find("auto(Clone)"));
  state.SetLabel(std::to_string(state.range(0)) + " other objects");
}
BENCHMARK(BM_FindByName)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_FindMissing(benchmark::State& state) {
  BenchWorld b;
  for (int64_t i = 0; i < state.range(0); ++i) b.world.createObject("object " + std::to_string(i));
  for (auto _ : state) benchmark::DoNotOptimize(b.world.find("lumiukko"));
}
BENCHMARK(BM_FindMissing)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
}  // namespace lumora

namespace lumora {
namespace {

// The renderer, the UI and the sound walk every object each frame through World::objects().
void BM_ObjectsInOrder(benchmark::State& state) {
  BenchWorld b;
  for (int64_t i = 0; i < state.range(0); ++i) b.world.createObject("object " + std::to_string(i));
  for (auto _ : state) benchmark::DoNotOptimize(b.world.objects());
}
BENCHMARK(BM_ObjectsInOrder)->Arg(300)->Arg(3000);

}  // namespace
}  // namespace lumora
