#pragma once
// A small world for tests: the engine's components plus whatever the test registers, a store
// in memory, scripted input, a seeded generator, Bullet physics and a headless clock of exactly
// 1/60 s a frame.
//
//   TestWorld w([](Registry& r) { r.add<Spy>("Spy"); });
//   w.load(R"({"objects": [{"name": "A", "components": [{"type": "Spy"}]}]})");
//   w.frames(3);

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "engine/input/Input.h"
#include "engine/physics/BulletPhysics.h"
#include "engine/random/Random.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/ScriptedFrames.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"

namespace lumora::test {

inline constexpr double kFrame = kScriptedFrame;  ///< seconds per headless frame

class TestWorld {
 public:
  explicit TestWorld(const std::function<void(Registry&)>& extra = {}, std::string assetsDir = LUMORA_TEST_ASSETS);

  Registry registry;
  std::unique_ptr<SceneLoader> loader;
  std::unique_ptr<SaveStore> store = SaveStore::inMemory();
  Input input;
  Random random{1};
  std::ostringstream log;  ///< what the world noted for people
  BulletPhysics physics;   ///< installed in the world; outlives it
  std::unique_ptr<World> world;

  /// Builds a scene from inline JSON (see SceneLoader for the format) and loads it.
  void load(const std::string& sceneJson);
  /// Runs `count` frames of 1/60 s.
  void frames(int count = 1);
  ObjectRef find(const std::string& name) const { return world->find(name); }
  /// The object named `name`, shown or hidden; fails the test when there is none.
  GameObject& object(const std::string& name) const;
  template <class T>
  T& component(const std::string& objectName) const {
    T* c = object(objectName).get<T>();
    if (!c) throw std::logic_error("no such component on " + objectName);
    return *c;
  }
};

}  // namespace lumora::test
