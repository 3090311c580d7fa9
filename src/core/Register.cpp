#include "game/Components.h"
#include "platform/scene/Registry.h"

namespace lumora {

void registerCoreComponents(Registry& /*registry*/) {}

}  // namespace lumora
