#include "game/Components.h"
#include "platform/scene/Registry.h"

namespace lumora {

void registerGarageComponents(Registry& /*registry*/) {}

}  // namespace lumora
