#include "hud/howToPlay.h"

#include <string>
#include <utility>

#include "engine/input/Bindings.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "engine/text/Translate.h"
#include "engine/ui/BoundKeys.h"

namespace lumora {

namespace {

// "Steer with ← / → or A / D, or the arrows on the screen", from the keys as bound.
std::string steeringLine(const Bindings& b) {
  std::string keys;
  for (Slot slot : {Slot::Key1, Slot::Key2}) {
    std::string left = inputName(b.code(Action::SteerLeft, slot)), right = inputName(b.code(Action::SteerRight, slot));
    if (left.empty() || right.empty()) continue;
    // TRANSLATORS: {left} and {right} are the steering keys, "← / →"; {more} the pair before.
    keys = keys.empty() ? fillIn(tr("{left} / {right}"), {{"left", left}, {"right", right}})
                        : fillIn(tr("{more} or {left} / {right}"), {{"more", keys}, {"left", left}, {"right", right}});
  }
  // TRANSLATORS: {keys} are the steering keys as bound, "← / → or A / D".
  return keys.empty() ? tr("Steer with the arrows on the screen")
                      : fillIn(tr("Steer with {keys}, or the arrows on the screen"), {{"keys", keys}});
}

}  // namespace

void howToPlay::start() {
  const SaveStore& store = world().store();
  // First launch: nothing played yet. A player with runs behind them knows how.
  if (store.readFloat(kHowToSeenKey) != 1 && store.readFloat("totalDrived") == 0) show();
}

void howToPlay::show() {
  say();
  setShown(panel, true);
  shownThisFrame_ = true;
}

void howToPlay::languageChanged() {
  if (const GameObject* p = panel.get(); p && p->shown()) say();
}

void howToPlay::say() {
  // TRANSLATORS: the first launch's how-to; {steering} is the line "Steer with ← / → or A / D, or
  // the arrows on the screen". Keep the line breaks.
  setText(words, fillIn(tr("How to play\n\n{steering}\nHit snowmen, collect presents, near-miss elves\n"
                           "Touching the snow ends the run\n\nPress any key, or click, to begin"),
                        {{"steering", steeringLine(boundNow(world()))}}));
}

void howToPlay::close() {
  GameObject* p = panel.get();
  if (!p || !p->shown()) return;
  setShown(panel, false);
  if (world().store().readFloat(kHowToSeenKey) != 1) world().store().writeFloat(kHowToSeenKey, 1);
}

void howToPlay::update() {
  const bool fresh = std::exchange(shownThisFrame_, false);
  const GameObject* p = panel.get();
  if (fresh || !p || !p->shown()) return;
  if (world().input().anyPressed()) close();
}

void howToPlay::describe(TypeBuilder<howToPlay>& t) {
  t.field("panel", &howToPlay::panel)
      .field("words", &howToPlay::words)
      .operation("show", &howToPlay::show)
      .operation("close", &howToPlay::close);
}

}  // namespace lumora
