/*
 * Adds the type ghostSwitch to the registry under that same name.
 */
#include "engine/scene/Registry.h"
#include "game/Components.h"
#include "replay/ghostSwitch.h"

namespace lumora {

void registerReplayComponents(Registry& registry) { registry.add<ghostSwitch>("ghostSwitch"); }

}  // namespace lumora
