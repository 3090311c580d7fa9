#include "game/Components.h"
#include "platform/scene/Registry.h"
#include "settings/SettingsMenu.h"

namespace lumora {

void registerSettingsComponents(Registry& registry) {
  registerTwins<SettingsMenuT>(registry, "SettingsMenu");
}

}  // namespace lumora
