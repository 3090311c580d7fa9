#pragma once
// A world for benchmarks: the engine's components (or the game's, with its assets), Bullet
// physics, a store in memory, a seeded generator. Nothing is loaded; each benchmark builds what
// it measures.

#include <filesystem>
#include <memory>
#include <sstream>

#include "engine/input/Input.h"
#include "engine/physics/BulletPhysics.h"
#include "engine/random/Random.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"

namespace lumora {

struct BenchWorld {
  /// The engine's components and no assets, or the types `registerTypes` adds and the assets in `assets`.
  explicit BenchWorld(void (*registerTypes)(Registry&) = registerEngineComponents, std::filesystem::path assets = ".")
      : loader(registry, std::move(assets)) {
    registerTypes(registry);
    world.setPhysics(&physics);
  }
  Registry registry;
  SceneLoader loader;
  std::unique_ptr<SaveStore> store = SaveStore::inMemory();
  Input input;
  Random random{1};
  std::ostringstream log;
  BulletPhysics physics;
  World world{{registry, loader, *store, input, random, log}};
};

}  // namespace lumora
