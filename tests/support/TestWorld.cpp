/*
 * Builds the world that tests run in. Component types are registered first, the loader and the
 * world are then built around that one registry, and tests load inline scenes, step frames and
 * look objects up by name.
 */
#include "support/TestWorld.h"

#include <stdexcept>

namespace lumora::test {

TestWorld::TestWorld(const std::function<void(Registry&)>& extra, std::string assetsDir) {
  registerEngineComponents(registry);
  if (extra) extra(registry);
  loader = std::make_unique<SceneLoader>(registry, std::move(assetsDir));
  // Dereferences loader and store, so both must exist by now.
  world = std::make_unique<World>(WorldServices{registry, *loader, *store, input, random, log});
  world->setPhysics(&physics);
  world->setKeepDrawnPlacements(true);  // as a window keeps them, for the tests that draw
}

void TestWorld::load(const std::string& sceneJson) {
  auto bp = loader->sceneFromText(sceneJson, "inline.json");
  world->loadSceneNow(*bp);
}

void TestWorld::frames(int count) {
  for (int i = 0; i < count; ++i) world->frame(kFrame);
}

// With duplicate names, the first in the world's order wins.
GameObject& TestWorld::object(const std::string& name) const {
  for (GameObject* o : world->objects()) {
    if (o->name() == name) return *o;
  }
  throw std::logic_error("no object named " + name);
}

}  // namespace lumora::test
