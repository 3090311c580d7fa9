#include "effects/shake.h"
#include "effects/shakeStatic.h"
#include "game/Components.h"
#include "platform/scene/Registry.h"

namespace lumora {

void registerEffectsComponents(Registry& registry) {
  registerTwins<shakeT>(registry, "shake");
  registerTwins<shakeStaticT>(registry, "shakeStatic");
}

}  // namespace lumora
