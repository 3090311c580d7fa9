/*
 * Turns key and button codes into the names shown to the player, and keeps a table with one code
 * per action and slot. The table starts from the defaults, and read lays over them the saved
 * numbers that pass its checks. set stores what it is given unchecked, so refusal has to be asked
 * first about a code the player picks. A name also decides what can be bound: read and refusal
 * both turn down a code whose name is empty.
 */
#include "engine/input/Bindings.h"
#include "engine/text/Translate.h"

#include <cmath>

namespace lumora {

namespace {

// TRANSLATORS: the actions a key or button can be bound to, in the settings' Controls.
constexpr const char* kActionNames[actionCount] = {trMark("Steer left"), trMark("Steer right"), trMark("Start"),
                                                   trMark("Pause"), trMark("Full screen")};
// In Action order and not translated, since savedKey builds the saved keys from them: after
// renaming one, bindings saved under the old key would no longer be found and the default would
// return.
constexpr const char* kSavedNames[actionCount] = {"SteerLeft", "SteerRight", "Start", "Pause", "FullScreen"};
// What "X already ..." says of each action.
// TRANSLATORS: a key refused in the settings' Controls because another action has it; {key} is
// the key's or button's name.
constexpr const char* kDoes[actionCount] = {trMark("{key} already steers left"), trMark("{key} already steers right"),
                                            trMark("{key} already starts a run"), trMark("{key} already pauses"),
                                            trMark("{key} already switches full screen")};

// The names printed on a controller's buttons (A, B, Back, Start...) stay as they are; the ones
// that describe a button are translated.
constexpr const char* kPad = "controller button";
// An entry's position is the button's number past kPadBase, so none can be moved or dropped
// without shifting the rest: code 1011 is entry 11, D-pad up, matching keys::kPadUp.
constexpr const char* kPadNames[] = {"A",
                                     "B",
                                     "X",
                                     "Y",
                                     "Back",
                                     "Guide",
                                     "Start",
                                     trcMark("controller button", "Left stick"),
                                     trcMark("controller button", "Right stick"),
                                     "LB",
                                     "RB",
                                     trcMark("controller button", "D-pad up"),
                                     trcMark("controller button", "D-pad down"),
                                     trcMark("controller button", "D-pad left"),
                                     trcMark("controller button", "D-pad right"),
                                     "Share",
                                     trcMark("controller button", "Paddle 1"),
                                     trcMark("controller button", "Paddle 2"),
                                     trcMark("controller button", "Paddle 3"),
                                     trcMark("controller button", "Paddle 4"),
                                     trcMark("controller button", "Touchpad")};
constexpr int kPadButtons = static_cast<int>(sizeof kPadNames / sizeof kPadNames[0]);

// Keys by scancode past the letters and digits, 40 (Return) to 99 (the keypad's point); "" none.
// TRANSLATORS: the names of keys, as the settings' Controls show them: write what the keys say
// on your language's keyboards.
constexpr const char* kKey = "keyboard key";
// Entry i names scancode 40 + i: F11 is entry 28, so code 68, the value of keys::kF11. Dropping an
// entry would shift every later name by one key.
constexpr const char* kKeyNames40[] = {trcMark("keyboard key", "Return"),
                                       trcMark("keyboard key", "Escape"),
                                       trcMark("keyboard key", "Backspace"),
                                       trcMark("keyboard key", "Tab"),
                                       trcMark("keyboard key", "Space"),
                                       "-",
                                       "=",
                                       "[",
                                       "]",
                                       "\\",
                                       "#",
                                       ";",
                                       "'",
                                       "`",
                                       ",",
                                       ".",
                                       "/",
                                       trcMark("keyboard key", "Caps Lock"),
                                       "F1",
                                       "F2",
                                       "F3",
                                       "F4",
                                       "F5",
                                       "F6",
                                       "F7",
                                       "F8",
                                       "F9",
                                       "F10",
                                       "F11",
                                       "F12",
                                       trcMark("keyboard key", "Print"),
                                       trcMark("keyboard key", "Scroll Lock"),
                                       trcMark("keyboard key", "Pause"),
                                       trcMark("keyboard key", "Insert"),
                                       trcMark("keyboard key", "Home"),
                                       trcMark("keyboard key", "Page Up"),
                                       trcMark("keyboard key", "Delete"),
                                       trcMark("keyboard key", "End"),
                                       trcMark("keyboard key", "Page Down"),
                                       "→",
                                       "←",
                                       "↓",
                                       "↑",
                                       trcMark("keyboard key", "Num Lock"),
                                       trcMark("keyboard key", "Keypad /"),
                                       trcMark("keyboard key", "Keypad *"),
                                       trcMark("keyboard key", "Keypad -"),
                                       trcMark("keyboard key", "Keypad +"),
                                       trcMark("keyboard key", "Keypad Enter"),
                                       trcMark("keyboard key", "Keypad 1"),
                                       trcMark("keyboard key", "Keypad 2"),
                                       trcMark("keyboard key", "Keypad 3"),
                                       trcMark("keyboard key", "Keypad 4"),
                                       trcMark("keyboard key", "Keypad 5"),
                                       trcMark("keyboard key", "Keypad 6"),
                                       trcMark("keyboard key", "Keypad 7"),
                                       trcMark("keyboard key", "Keypad 8"),
                                       trcMark("keyboard key", "Keypad 9"),
                                       trcMark("keyboard key", "Keypad 0"),
                                       trcMark("keyboard key", "Keypad .")};
constexpr int kKeyNames40Count = static_cast<int>(sizeof kKeyNames40 / sizeof kKeyNames40[0]);
// Scancodes 224 to 231 in order. The blanks hold their places, so that Right Ctrl stays entry 4
// and is found at 228.
constexpr const char* kModifierNames[] = {trcMark("keyboard key", "Left Ctrl"),  trcMark("keyboard key", "Left Shift"),
                                          trcMark("keyboard key", "Left Alt"),   "",
                                          trcMark("keyboard key", "Right Ctrl"), trcMark("keyboard key", "Right Shift"),
                                          trcMark("keyboard key", "Right Alt"),  ""};

}  // namespace

// Tries one range after another and ends at "" for a code that none covers, such as 0, 3 or 100.
std::string inputName(int code) {
  if (isPadCode(code)) {
    int b = code - kPadBase;
    // Only the upper end needs a check, because isPadCode has made b at least 0. With 21 names,
    // 1020 is Touchpad and 1021 gets "".
    return b < kPadButtons ? trc(kPad, kPadNames[b]) : "";
  }
  if (code >= 4 && code <= 29) return std::string(1, static_cast<char>('A' + (code - 4)));
  // 0 comes after 9 in scancodes: 30 gives 1 and 38 gives 9, but 39 needs its own line, since '1'
  // + 9 would be a colon.
  if (code >= 30 && code <= 38) return std::string(1, static_cast<char>('1' + (code - 30)));
  if (code == 39) return "0";
  if (code >= 40 && code < 40 + kKeyNames40Count) return trc(kKey, kKeyNames40[code - 40]);
  if (code >= 224 && code <= 231) return trc(kKey, kModifierNames[code - 224]);
  return "";
}

std::string actionName(Action action) { return tr(kActionNames[static_cast<std::size_t>(action)]); }

// Left, Right, Return and the controller's A are not among these, since defaults() binds them in
// play. A code added here also makes read pass over a binding saved to it.
bool isMenuCode(int code) {
  using namespace keys;
  return code == kEscape || code == kTab || code == kUp || code == kDown || code == kPadB || code == kPadGuide ||
         code == kPadUp || code == kPadDown;
}

Bindings Bindings::defaults() {
  using namespace keys;
  Bindings b;
  // Rows follow Action and columns follow Slot: first key, second key, controller button. A 0
  // leaves a slot empty, so the Pause row is P, no second key, and the controller's Start.
  b.codes_ = {
      {{kLeft, kA, kPadLeft}, {kRight, kD, kPadRight}, {kSpace, kReturn, kPadA}, {kP, 0, kPadStart}, {kF11, 0, 0}}};
  return b;
}

std::string Bindings::savedKey(Action action, Slot slot) {
  std::string name = kSavedNames[index(action)];
  switch (slot) {
    case Slot::Key1:
      return "key" + name;
    case Slot::Key2:
      return "key" + name + "2";
    case Slot::Pad:
      break;
  }
  return "pad" + name;
}

// Overwrites a default only where the saved number passes both tests, so one bad value costs its
// own binding and leaves the other fourteen alone.
Bindings Bindings::read(const std::function<float(const std::string&)>& saved) {
  Bindings b = defaults();
  for (int a = 0; a < actionCount; ++a) {
    for (int s = 0; s < slotCount; ++s) {
      auto action = static_cast<Action>(a);
      auto slot = static_cast<Slot>(s);
      float v = saved(savedKey(action, slot));
      // Written as a negation so that NaN fails too, and placed before the cast because converting
      // a float outside int's range is undefined. floor then refuses fractions: 4.5 is skipped,
      // while 4 goes on as the A key.
      if (!(v >= 1 && v <= 2 * kPadBase) || v != std::floor(v)) continue;  // nothing saved, or no key
      int code = static_cast<int>(v);
      // A code has to suit its slot: 1000 saved for a key is skipped, as is 4 saved for the
      // controller. 41 has a name, Escape, but belongs to the menus.
      if (isPadCode(code) != (slot == Slot::Pad) || inputName(code).empty() || isMenuCode(code)) continue;
      b.set(action, slot, code);
    }
  }
  return b;
}

std::string Bindings::renamed(const std::string& words) const {
  const Bindings defaults = Bindings::defaults();
  auto bound = [&](Slot slot) {
    // An empty slot holds 0, whose name is "", so the prompt falls back to the default: Space for
    // the key, A for the button.
    std::string name = inputName(code(Action::Start, slot));
    return name.empty() ? inputName(defaults.code(Action::Start, slot)) : name;
  };
  // The lookup takes the words with {key} and {button} still in them; the names go in afterwards,
  // so one translation serves whatever is bound.
  return fillIn(tr(words.c_str()), {{"key", bound(Slot::Key1)}, {"button", bound(Slot::Pad)}});
}

bool Bindings::has(Action action, int code) const {
  if (code == 0) return false;
  for (int c : codes_[index(action)]) {
    if (c == code) return true;
  }
  return false;
}

std::string Bindings::refusal(Action action, Slot slot, int code) const {
  if (isPadCode(code) != (slot == Slot::Pad))
    return slot == Slot::Pad ? tr("Press a button on the controller") : tr("Press a key on the keyboard");
  std::string name = inputName(code);
  if (name.empty()) return tr("That one cannot be used");
  // TRANSLATORS: {key} is a key's or button's name.
  if (isMenuCode(code)) return fillIn(tr("{key} is kept for the menus"), {{"key", name}});
  for (int a = 0; a < actionCount; ++a) {
    for (int s = 0; s < slotCount; ++s) {
      // The slot being changed is passed over, so choosing the key it already has is accepted. The
      // action's other slots do count: with the defaults, A offered as the first key of SteerLeft
      // is refused, because the second key has it.
      if (a == static_cast<int>(action) && s == static_cast<int>(slot)) continue;
      // Empty slots cannot match here: code 0 has no name and was refused above.
      if (codes_[static_cast<std::size_t>(a)][static_cast<std::size_t>(s)] == code)
        return fillIn(tr(kDoes[a]), {{"key", name}});
    }
  }
  return "";
}

}  // namespace lumora
