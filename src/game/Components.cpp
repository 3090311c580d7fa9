#include "game/Components.h"

#include "platform/scene/Registry.h"

namespace lumora {

void registerAllComponents(Registry& registry) {
  registerEngineComponents(registry);
  // The game's own components are added here, subsystem by subsystem.
}

}  // namespace lumora
