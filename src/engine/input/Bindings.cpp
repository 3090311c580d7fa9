#include "engine/input/Bindings.h"

#include <cmath>

namespace lumora {

namespace {

constexpr const char* kActionNames[actionCount] = {"Steer left", "Steer right", "Start", "Pause", "Full screen"};
constexpr const char* kSavedNames[actionCount] = {"SteerLeft", "SteerRight", "Start", "Pause", "FullScreen"};
// What "X already ..." says of each action.
constexpr const char* kDoes[actionCount] = {"steers left", "steers right", "starts a run", "pauses",
                                            "switches full screen"};

constexpr const char* kPadNames[] = {"A",          "B",          "X",           "Y",     "Back",     "Guide",
                                     "Start",      "Left stick", "Right stick", "LB",    "RB",       "D-pad up",
                                     "D-pad down", "D-pad left", "D-pad right", "Share", "Paddle 1", "Paddle 2",
                                     "Paddle 3",   "Paddle 4",   "Touchpad"};
constexpr int kPadButtons = static_cast<int>(sizeof kPadNames / sizeof kPadNames[0]);

// Keys by scancode past the letters and digits, 40 (Return) to 99 (the keypad's point); "" none.
constexpr const char* kKeyNames40[] = {
    "Return",   "Escape",   "Backspace", "Tab",         "Space",    "-",        "=",
    "[",        "]",        "\\",        "#",           ";",        "'",        "`",
    ",",        ".",        "/",         "Caps Lock",   "F1",       "F2",       "F3",
    "F4",       "F5",       "F6",        "F7",          "F8",       "F9",       "F10",
    "F11",      "F12",      "Print",     "Scroll Lock", "Pause",    "Insert",   "Home",
    "Page Up",  "Delete",   "End",       "Page Down",   "→",        "←",        "↓",
    "↑",        "Num Lock", "Keypad /",  "Keypad *",    "Keypad -", "Keypad +", "Keypad Enter",
    "Keypad 1", "Keypad 2", "Keypad 3",  "Keypad 4",    "Keypad 5", "Keypad 6", "Keypad 7",
    "Keypad 8", "Keypad 9", "Keypad 0",  "Keypad ."};
constexpr int kKeyNames40Count = static_cast<int>(sizeof kKeyNames40 / sizeof kKeyNames40[0]);
constexpr const char* kModifierNames[] = {"Left Ctrl",  "Left Shift",  "Left Alt",  "",
                                          "Right Ctrl", "Right Shift", "Right Alt", ""};

}  // namespace

std::string inputName(int code) {
  if (isPadCode(code)) {
    int b = code - kPadBase;
    return b < kPadButtons ? kPadNames[b] : "";
  }
  if (code >= 4 && code <= 29) return std::string(1, static_cast<char>('A' + (code - 4)));
  if (code >= 30 && code <= 38) return std::string(1, static_cast<char>('1' + (code - 30)));
  if (code == 39) return "0";
  if (code >= 40 && code < 40 + kKeyNames40Count) return kKeyNames40[code - 40];
  if (code >= 224 && code <= 231) return kModifierNames[code - 224];
  return "";
}

std::string actionName(Action action) { return kActionNames[static_cast<std::size_t>(action)]; }

bool isMenuCode(int code) {
  using namespace keys;
  return code == kEscape || code == kTab || code == kUp || code == kDown || code == kPadB || code == kPadGuide ||
         code == kPadUp || code == kPadDown;
}

Bindings Bindings::defaults() {
  using namespace keys;
  Bindings b;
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

Bindings Bindings::read(const std::function<float(const std::string&)>& saved) {
  Bindings b = defaults();
  for (int a = 0; a < actionCount; ++a) {
    for (int s = 0; s < slotCount; ++s) {
      auto action = static_cast<Action>(a);
      auto slot = static_cast<Slot>(s);
      float v = saved(savedKey(action, slot));
      if (!(v >= 1 && v <= 2 * kPadBase) || v != std::floor(v)) continue;  // nothing saved, or no key
      int code = static_cast<int>(v);
      if (isPadCode(code) != (slot == Slot::Pad) || inputName(code).empty() || isMenuCode(code)) continue;
      b.set(action, slot, code);
    }
  }
  return b;
}

std::string Bindings::renamed(std::string words) const {
  auto swap = [&words](const std::string& from, const std::string& to) {
    if (std::size_t at = words.find(from); at != std::string::npos && !to.empty()) words.replace(at, from.size(), to);
  };
  const Bindings defaults = Bindings::defaults();
  swap("the " + inputName(defaults.code(Action::Start, Slot::Pad)) + " button",
       "the " + inputName(code(Action::Start, Slot::Pad)) + " button");
  swap(inputName(defaults.code(Action::Start, Slot::Key1)), inputName(code(Action::Start, Slot::Key1)));
  return words;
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
    return slot == Slot::Pad ? "Press a button on the controller" : "Press a key on the keyboard";
  std::string name = inputName(code);
  if (name.empty()) return "That one cannot be used";
  if (isMenuCode(code)) return name + " is kept for the menus";
  for (int a = 0; a < actionCount; ++a) {
    for (int s = 0; s < slotCount; ++s) {
      if (a == static_cast<int>(action) && s == static_cast<int>(slot)) continue;
      if (codes_[static_cast<std::size_t>(a)][static_cast<std::size_t>(s)] == code)
        return name + " already " + kDoes[a];
    }
  }
  return "";
}

}  // namespace lumora
