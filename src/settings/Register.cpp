#include "game/Components.h"
#include "platform/scene/Registry.h"

namespace lumora {

void registerSettingsComponents(Registry& /*registry*/) {}

}  // namespace lumora
