/*
 * Flips the saved choice and then words the label from the store, keeping no copy that could
 * differ from it.
 */
#include "effects/motionSwitch.h"

#include "effects/Motion.h"
#include "engine/scene/GameObject.h"
#include "engine/text/Translate.h"
#include "engine/ui/Widgets.h"

namespace lumora {

void motionSwitch::start() { showChoice(); }

void motionSwitch::vaihda() {
  // Any stored value but 1 reads as off, so a click turns it into 1.
  world().store().writeFloat(kReducedMotionKey, reducedMotion(world()) ? 0.0f : 1.0f);
  showChoice();
}

void motionSwitch::showChoice() {
  if (Text* label = gameObject().get<Text>())
    label->text = reducedMotion(world()) ? tr("Reduced motion on") : tr("Reduced motion off");
}

void motionSwitch::describe(TypeBuilder<motionSwitch>& t) { t.operation("vaihda", &motionSwitch::vaihda); }

}  // namespace lumora
