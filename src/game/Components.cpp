#include "game/Components.h"

#include "platform/scene/Registry.h"

namespace lumora {

void registerAllComponents(Registry& registry) {
  registerEngineComponents(registry);
  registerCoreComponents(registry);
  registerProgressComponents(registry);
  registerTrackComponents(registry);
  registerGarageComponents(registry);
  registerSettingsComponents(registry);
  registerEffectsComponents(registry);
}

}  // namespace lumora
