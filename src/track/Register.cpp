#include "game/Components.h"
#include "platform/scene/Registry.h"
#include "track/posahtaa.h"

namespace lumora {

void registerTrackComponents(Registry& registry) {
  registerTwins<posahtaaT>(registry, "posahtaa");
}

}  // namespace lumora
