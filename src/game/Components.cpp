/*
 * Fills a registry with the engine's components and then the game's, group by group; a registry
 * that already has the engine's needs only registerGameComponents.
 */
#include "game/Components.h"

#include "engine/scene/Registry.h"

namespace lumora {

void registerAllComponents(Registry& registry) {
  registerEngineComponents(registry);
  registerGameComponents(registry);
}

void registerGameComponents(Registry& registry) {
  registerCoreComponents(registry);
  registerProgressComponents(registry);
  registerTrackComponents(registry);
  registerGarageComponents(registry);
  registerSettingsComponents(registry);
  registerEffectsComponents(registry);
  registerHudComponents(registry);
  registerReplayComponents(registry);
}

}  // namespace lumora
