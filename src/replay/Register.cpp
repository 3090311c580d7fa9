/*
 * Makes the ghost switch known to the registry under its class name.
 */
#include "game/Components.h"
#include "platform/scene/Registry.h"
#include "replay/ghostSwitch.h"

namespace lumora {

void registerReplayComponents(Registry& registry) { registry.add<ghostSwitch>("ghostSwitch"); }

}  // namespace lumora
