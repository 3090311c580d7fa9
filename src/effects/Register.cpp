/*
 * Enters the effects components in the registry by name, the shake templates as track pairs and
 * the rest as single classes.
 */
#include "effects/calmBurst.h"
#include "effects/disappearAfteraWhile.h"
#include "effects/fadeInOut.h"
#include "effects/motionSwitch.h"
#include "effects/shake.h"
#include "effects/shakeStatic.h"
#include "effects/supraScript.h"
#include "engine/scene/Registry.h"
#include "game/Components.h"

namespace lumora {

void registerEffectsComponents(Registry& registry) {
  registerTwins<shakeT>(registry, "shake");
  registerTwins<shakeStaticT>(registry, "shakeStatic");
  // From here on the classes have no Track parameter, so one entry each is enough.
  registry.add<supraScript>("supraScript");
  registry.add<disappearAfteraWhile>("disappearAfteraWhile");
  registry.add<fadeInOut>("fadeInOut");
  registry.add<motionSwitch>("motionSwitch");
  registry.add<calmBurst>("calmBurst");
}

}  // namespace lumora
