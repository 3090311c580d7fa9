/*
 * Keeps no copy of the choice: the click handler flips the saved number, and the label is worked
 * out from the store each time.
 */
#include "replay/ghostSwitch.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "engine/text/Translate.h"
#include "engine/ui/Widgets.h"
#include "replay/Recorder.h"

namespace lumora {

namespace {
// Only exactly 1 hides ghosts; 0 or 0.5 leaves them shown.
bool hidden(const World& world) { return world.store().readFloat(kGhostsHiddenKey) == 1; }
}  // namespace

void ghostSwitch::start() { showChoice(); }

void ghostSwitch::vaihda() {
  world().store().writeFloat(kGhostsHiddenKey, hidden(world()) ? 0.0f : 1.0f);
  // Must follow the write, since showChoice() reads the store again.
  showChoice();
}

void ghostSwitch::showChoice() {
  if (Text* label = gameObject().get<Text>()) label->text = hidden(world()) ? tr("Ghost car off") : tr("Ghost car on");
}

void ghostSwitch::describe(TypeBuilder<ghostSwitch>& t) { t.operation("vaihda", &ghostSwitch::vaihda); }

}  // namespace lumora
