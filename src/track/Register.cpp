#include "game/Components.h"
#include "platform/scene/Registry.h"

namespace lumora {

void registerTrackComponents(Registry& /*registry*/) {}

}  // namespace lumora
