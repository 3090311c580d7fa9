// The walks the window's back ends make every frame, over the objects of a real track in play:
// the renderer's (models, roads, light, fog, bursts), the main camera's (the renderer and the
// player each ask), the UI's two (its rectangles, its cross-fades) and the sound's (sources and
// mixer). Each is run in two ways on the same world, side by side in one program:
//   BM_Walks/ByCast  every object's components cast one by one, from a copy of all objects
//   BM_Walks/ByType  the world's lists by type, World::shown<T>() and World::components<T>()
// Both do the same work with what they find and must find the same (the counters say what).
//
//   build/bench/walks_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <filesystem>

#include "BenchWorld.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Model.h"
#include "engine/road/Road.h"
#include "engine/scene/Camera.h"
#include "engine/scene/ScriptedFrames.h"
#include "engine/scene/World.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/Widgets.h"
#include "game/Components.h"
#include "program/Autopilot.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

fs::path assetsDir() { return fs::path(__FILE__).parent_path().parent_path() / "assets"; }

/// The first track a few seconds into a run, the car driven by the autopilot.
struct Track {
  Track() {
    b.world.loadSceneNow("LumoraScene");
    Autopilot autopilot;
    for (int frame = 0; frame < 6 * 60; ++frame) {
      if (frame == 2 * 60) b.input.pressKey(Key::Space);
      autopilot.steer(b.world, frame * kScriptedFrame);
      b.world.frame(kScriptedFrame);
    }
  }
  BenchWorld b{registerAllComponents, assetsDir()};
  World& world = b.world;
};

/// What the walks found, worked on as the back ends would: placements read, counted.
struct Found {
  float placed = 0;
  int models = 0, roads = 0, bursts = 0, rects = 0, crossfades = 0, sources = 0;
  const Light* light = nullptr;
  const Fog* fog = nullptr;
  const Camera* camera = nullptr;
  const AudioMixer* mixer = nullptr;

  void place(const Transform& t, int& count) {
    placed += t.position().x + t.rotation().w + t.lossyScale().y;
    ++count;
  }
};

const Camera* mainCameraByCast(const World& world) {
  for (GameObject* o : world.objects()) {
    if (!o->shown()) continue;
    if (auto* c = o->get<Camera>(); c && c->isMain) return c;
  }
  return nullptr;
}

void walkByCast(const World& world, Found& f) {
  for (GameObject* o : world.objects()) {
    if (!o->shown()) continue;
    for (auto& c : o->components()) {
      const Component* comp = c.get();
      if (auto* m = dynamic_cast<const Model*>(comp)) {
        if (!m->model.empty()) f.place(o->transform(), f.models);
      } else if (auto* road = dynamic_cast<const Road*>(comp)) {
        if (!road->mesh().empty()) f.place(o->transform(), f.roads);
      } else if (auto* l = dynamic_cast<const Light*>(comp)) {
        if (!f.light) f.light = l;
      } else if (auto* fog = dynamic_cast<const Fog*>(comp)) {
        if (!f.fog) f.fog = fog;
      } else if (dynamic_cast<const ParticleSystem*>(comp)) {
        ++f.bursts;
      }
    }
  }
  f.camera = mainCameraByCast(world);
  f.camera = mainCameraByCast(world);
  for (GameObject* o : world.objects()) {
    if (o->shown() && !o->destroyed() && o->get<UiRect>()) f.place(o->transform(), f.rects);
  }
  for (GameObject* o : world.objects()) {
    if (o->shown() && !o->destroyed() && o->get<Picture>() && o->get<Animator>()) f.place(o->transform(), f.crossfades);
  }
  for (GameObject* o : world.objects()) {
    bool shown = o->shown();
    for (const auto& c : o->components()) {
      if (dynamic_cast<AudioSource*>(c.get())) {
        f.sources += shown ? 1 : 2;
      } else if (auto* m = dynamic_cast<AudioMixer*>(c.get()); m && shown && !f.mixer) {
        f.mixer = m;
      }
    }
  }
}

void walkByType(const World& world, Found& f) {
  f.light = world.shown<Light>().front();
  f.fog = world.shown<Fog>().front();
  for (const Model* m : world.shown<Model>()) {
    if (!m->model.empty()) f.place(m->transform(), f.models);
  }
  for (const Road* road : world.shown<Road>()) {
    if (!road->mesh().empty()) f.place(road->transform(), f.roads);
  }
  for ([[maybe_unused]] const ParticleSystem* p : world.shown<ParticleSystem>()) ++f.bursts;
  f.camera = Camera::main(world);
  f.camera = Camera::main(world);
  const GameObject* previous = nullptr;
  for (UiRect* rect : world.shown<UiRect>()) {
    GameObject& o = rect->gameObject();
    if (&o == previous || o.destroyed()) continue;
    previous = &o;
    f.place(o.transform(), f.rects);
  }
  previous = nullptr;
  for (Picture* picture : world.shown<Picture>()) {
    GameObject& o = picture->gameObject();
    if (&o == previous || o.destroyed()) continue;
    previous = &o;
    if (o.get<Animator>()) f.place(o.transform(), f.crossfades);
  }
  for (AudioSource* s : world.components<AudioSource>()) f.sources += s->gameObject().shown() ? 1 : 2;
  f.mixer = world.shown<AudioMixer>().front();
}

void BM_Walks(benchmark::State& state, void (*walk)(const World&, Found&)) {
  Track track;
  Found found;
  for (auto _ : state) {
    found = {};
    walk(track.world, found);
    benchmark::DoNotOptimize(found);
  }
  state.counters["objects"] = double(track.world.objects().size());
  state.counters["models"] = found.models;
  state.counters["rects"] = found.rects;
  state.counters["sources"] = found.sources;
  state.counters["lit_fogged_seen"] = (found.light ? 1 : 0) + (found.fog ? 2 : 0) + (found.camera ? 4 : 0);
}
BENCHMARK_CAPTURE(BM_Walks, ByCast, walkByCast);
BENCHMARK_CAPTURE(BM_Walks, ByType, walkByType);

}  // namespace
}  // namespace lumora
