#include "game/Components.h"
#include "platform/scene/Registry.h"

namespace lumora {

void registerProgressComponents(Registry& /*registry*/) {}

}  // namespace lumora
