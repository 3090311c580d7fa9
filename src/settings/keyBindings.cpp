/*
 * Rebinds one cell at a time, with the save store as the record: saved() reads the bindings afresh
 * and this component keeps no copy. A press reaches listen, which arms the cell in listening_ and
 * turns the input's listening on; update then goes through the codes heard until one is bound or
 * the player gives up. stopListening ends the wait, sets the message and redraws the labels.
 * listening_ and the input's listening must change together, or keys would be heard with no cell
 * to take them.
 */
#include "settings/keyBindings.h"

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "engine/text/Translate.h"
#include "engine/ui/BoundKeys.h"

namespace lumora {

namespace {

// Holds the untranslated text; each use passes it through tr, so it appears in the language of
// that moment.
constexpr const char* kHowTo = trMark("Choose a binding, then press its new key or button");

// Cells run action by action: with three slots to an action, cell 7 is action 7 / 3 = 2 and slot 7
// % 3 = 1.
Action actionOf(int cell) { return static_cast<Action>(cell / slotCount); }
Slot slotOf(int cell) { return static_cast<Slot>(cell % slotCount); }

}  // namespace

Bindings keyBindings::saved() const { return boundNow(world()); }

void keyBindings::start() {
  world().input().setListening(false);  // a scene loaded mid-listen hears no more
  showAll();
}

void keyBindings::onDestroy() {
  if (listening_ >= 0) world().input().setListening(false);
}

void keyBindings::open() {
  setShown(panel, true);
  setText(message, tr(kHowTo));
  showAll();
}

void keyBindings::close() {
  stopListening(tr(kHowTo));
  setShown(panel, false);
}

void keyBindings::listen(float cell) {
  int c = static_cast<int>(cell);
  // The cell arrives as a float but must be a whole number in range: 2.5 is cut to 2 and fails the
  // comparison back, and -1 fails the first test.
  if (!(cell >= 0) || c >= actionCount * slotCount || static_cast<float>(c) != cell) return;
  // TRANSLATORS: {action} is the action being bound ("Steer left").
  stopListening(fillIn(slotOf(c) == Slot::Pad ? tr("{action}: press a controller button (Escape or B: keep it)")
                                              : tr("{action}: press a key (Escape or B: keep it)"),
                       {{"action", actionName(actionOf(c))}}));
  // Set after stopListening, which resets it to -1 and redraws, so a cell armed earlier gets its
  // key's name back.
  listening_ = c;
  world().input().setListening(true);
  if (GameObject* o = c < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(c)].get() : nullptr) {
    if (Text* t = o->get<Text>()) t->text = "...";
  }
}

void keyBindings::languageChanged() { stopListening(tr(kHowTo)); }

void keyBindings::resetDefaults() {
  for (int a = 0; a < actionCount; ++a) {
    // Writes 0 for each slot of each action, the value that stands for the default, so the default
    // keys need not be known here.
    for (int s = 0; s < slotCount; ++s)
      world().store().writeFloat(Bindings::savedKey(static_cast<Action>(a), static_cast<Slot>(s)), 0);
  }
  stopListening(tr("Every binding is back to its default"));
}

void keyBindings::update() {
  if (listening_ < 0) return;
  const GameObject* p = panel.get();
  // Catches a panel hidden by some way other than close; without it a key pressed later would
  // still be bound out of sight.
  if (!p || !p->shown()) return stopListening(tr(kHowTo));
  // Several codes can be heard in one frame. A refused one passes the turn to the next, while a
  // cancel or an accepted one returns, so one listen makes at most one binding.
  for (int code : world().input().heard()) {
    if (code == keys::kEscape || code == keys::kPadB) return stopListening(tr("Kept as it was"));
    Bindings b = saved();
    Action action = actionOf(listening_);
    Slot slot = slotOf(listening_);
    if (std::string why = b.refusal(action, slot, code); !why.empty()) {
      // TRANSLATORS: {why} says why the key was refused ("Escape is kept for the menus").
      setText(message, fillIn(tr("{why}: choose another"), {{"why", why}}));
      continue;
    }
    // Saved before stopListening, whose redraw reads the store and so shows the new key.
    world().store().writeFloat(Bindings::savedKey(action, slot), static_cast<float>(code));
    // TRANSLATORS: a binding just made: {action} ("Steer left") and {key} its new key.
    return stopListening(fillIn(tr("{action}: {key}"), {{"action", actionName(action)}, {"key", inputName(code)}}));
  }
}

void keyBindings::stopListening(const std::string& said) {
  if (listening_ >= 0) world().input().setListening(false);
  // Must come before showAll, which skips the armed cell and would leave its "..." standing.
  listening_ = -1;
  setText(message, said);
  showAll();
}

void keyBindings::showAll() {
  Bindings b = saved();
  for (std::size_t i = 0;
       i < cells.size() && i < static_cast<std::size_t>(actionCount) * static_cast<std::size_t>(slotCount); ++i) {
    GameObject* o = cells[i].get();
    Text* t = o ? o->get<Text>() : nullptr;
    if (!t || static_cast<int>(i) == listening_) continue;
    std::string name = inputName(b.code(actionOf(static_cast<int>(i)), slotOf(static_cast<int>(i))));
    t->text = name.empty() ? "-" : name;
  }
}

void keyBindings::describe(TypeBuilder<keyBindings>& t) {
  t.field("panel", &keyBindings::panel)
      .field("cells", &keyBindings::cells)
      .field("message", &keyBindings::message)
      .operation("open", &keyBindings::open)
      .operation("close", &keyBindings::close)
      .operation("listen", &keyBindings::listen)
      .operation("resetDefaults", &keyBindings::resetDefaults);
}

}  // namespace lumora
