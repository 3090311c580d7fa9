#include "game/Components.h"
#include "platform/scene/Registry.h"

namespace lumora {

void registerEffectsComponents(Registry& /*registry*/) {}

}  // namespace lumora
