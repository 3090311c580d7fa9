#pragma once
// A world for benchmarks: the engine's components, Bullet physics, a store in memory, a seeded
// generator. Nothing is loaded; each benchmark builds what it measures.

#include <memory>
#include <sstream>

#include "platform/input/Input.h"
#include "platform/physics/BulletPhysics.h"
#include "platform/random/Random.h"
#include "platform/scene/Registry.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"
#include "platform/store/SaveStore.h"

namespace lumora {

struct BenchWorld {
  BenchWorld() {
    registerEngineComponents(registry);
    world.setPhysics(&physics);
  }
  Registry registry;
  SceneLoader loader{registry, "."};
  std::unique_ptr<SaveStore> store = SaveStore::inMemory();
  Input input;
  Random random{1};
  std::ostringstream log;
  BulletPhysics physics;
  World world{{registry, loader, *store, input, random, log}};
};

}  // namespace lumora
