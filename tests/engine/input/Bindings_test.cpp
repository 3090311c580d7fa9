// The bindings of play: the defaults are the keys the game always had, a saved binding counts only
// when it is a key or button of its slot's kind that the menus do not keep, and a new one is
// refused, with a reason, wherever it would take a key from something else.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "engine/input/Bindings.h"

namespace lumora::test {
namespace {

using namespace keys;

TEST(Bindings, DefaultsAreTheKeysTheGameAlwaysHad) {
  const Bindings b = Bindings::defaults();
  // A 0 marks a slot that has nothing bound.
  struct Row {
    Action action;
    int key1, key2, pad;
  };
  for (const Row& r : {Row{Action::SteerLeft, kLeft, kA, kPadLeft}, Row{Action::SteerRight, kRight, kD, kPadRight},
                       Row{Action::Start, kSpace, kReturn, kPadA}, Row{Action::Pause, kP, 0, kPadStart},
                       Row{Action::FullScreen, kF11, 0, 0}}) {
    SCOPED_TRACE(actionName(r.action));
    EXPECT_EQ(b.code(r.action, Slot::Key1), r.key1);
    EXPECT_EQ(b.code(r.action, Slot::Key2), r.key2);
    EXPECT_EQ(b.code(r.action, Slot::Pad), r.pad);
  }
  // Full screen's second key and button slots both hold 0, so a plain comparison against each slot
  // would wrongly find a match.
  EXPECT_FALSE(b.has(Action::FullScreen, 0)) << "no key is bound to nothing";
}

// A value that cannot be used brings back the default of its slot, kLeft or kPadLeft here, and
// does not leave the slot empty.
TEST(Bindings, ReadKeepsOnlyWhatASlotCanHold) {
  // One saved value a row, on steer left's first key (a key slot) or its button (a pad slot).
  struct Case {
    const char* what;
    Slot slot;
    // Saved values are floats, hence the rows for a fraction and for NaN, neither of which can be
    // turned into a key code.
    float saved;
    int expected;
  };
  // Letters run on from 4 for A, so 13 is nine further: J.
  const int j = 13;
  const Case cases[] = {
      {"a key", Slot::Key1, 13, j},
      {"nothing saved", Slot::Key1, 0, kLeft},
      {"not whole", Slot::Key1, 13.5f, kLeft},
      {"not a number", Slot::Key1, std::numeric_limits<float>::quiet_NaN(), kLeft},
      {"negative", Slot::Key1, -13, kLeft},
      {"a button in a key slot", Slot::Key1, kPadA, kLeft},
      {"a key the game cannot name", Slot::Key1, 300, kLeft},
      {"a key the menus keep", Slot::Key1, kTab, kLeft},
      {"a button", Slot::Pad, kPadBase + 3, kPadBase + 3},
      {"a key in the pad slot", Slot::Pad, j, kPadLeft},
      {"past the last button", Slot::Pad, kPadBase + 40, kPadLeft},
  };
  for (const Case& c : cases) {
    // The store holds this one entry and answers 0 for every other name, which read takes as
    // nothing saved.
    std::map<std::string, float> store{{Bindings::savedKey(Action::SteerLeft, c.slot), c.saved}};
    Bindings b = Bindings::read([&](const std::string& key) { return store.count(key) ? store[key] : 0.0f; });
    EXPECT_EQ(b.code(Action::SteerLeft, c.slot), c.expected) << c.what;
  }
  // The first key has no suffix, the second adds a 2, and the button swaps the "key" prefix for
  // "pad". Values already saved are found by these names, so changing one would silently bring
  // back the default.
  EXPECT_EQ(Bindings::savedKey(Action::SteerLeft, Slot::Key1), "keySteerLeft");
  EXPECT_EQ(Bindings::savedKey(Action::FullScreen, Slot::Key2), "keyFullScreen2");
  EXPECT_EQ(Bindings::savedKey(Action::Start, Slot::Pad), "padStart");
}

TEST(Bindings, ANewBindingIsRefusedWhereItWouldTakeAKey) {
  const Bindings b = Bindings::defaults();
  struct Case {
    Action action;
    Slot slot;
    int code;
    std::string refusal;
  };
  // An empty text means the binding is allowed. The kind of input is judged before the clash:
  // Space and the A button both already belong to Start, yet in a slot of the other kind the
  // answer asks for the right device. An action's own other key counts as taken, while the key
  // already in the slot does not.
  const Case cases[] = {
      {Action::SteerLeft, Slot::Key1, 13, ""},
      {Action::SteerLeft, Slot::Key1, kLeft, ""},  // the key it already has
      {Action::SteerLeft, Slot::Key1, kD, "D already steers right"},
      {Action::SteerLeft, Slot::Key1, kA, "A already steers left"},  // its own other key
      {Action::Pause, Slot::Key2, kSpace, "Space already starts a run"},
      {Action::Start, Slot::Key1, kF11, "F11 already switches full screen"},
      {Action::Start, Slot::Key1, kEscape, "Escape is kept for the menus"},
      {Action::SteerRight, Slot::Key2, kTab, "Tab is kept for the menus"},
      {Action::SteerRight, Slot::Key2, kUp, "↑ is kept for the menus"},
      {Action::Start, Slot::Key1, 300, "That one cannot be used"},
      {Action::Start, Slot::Key1, kPadA, "Press a key on the keyboard"},
      {Action::Start, Slot::Pad, kSpace, "Press a button on the controller"},
      {Action::FullScreen, Slot::Pad, kPadBase + 4, ""},
      {Action::FullScreen, Slot::Pad, kPadStart, "Start already pauses"},
      {Action::FullScreen, Slot::Pad, kPadB, "B is kept for the menus"},
      {Action::FullScreen, Slot::Pad, kPadDown, "D-pad down is kept for the menus"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(b.refusal(c.action, c.slot, c.code), c.refusal) << actionName(c.action) << " " << inputName(c.code);
  }
}

TEST(Bindings, WordsThatNameTheStartKeysFollowThem) {
  Bindings b = Bindings::defaults();
  EXPECT_EQ(b.renamed("{key}, Play or the {button} button to drive"), "Space, Play or the A button to drive");
  // With A at 4, code 22 is S. The button three past kPadBase is Y.
  b.set(Action::Start, Slot::Key1, 22);
  b.set(Action::Start, Slot::Pad, kPadBase + 3);
  EXPECT_EQ(b.renamed("{key}, Play or the {button} button to drive"), "S, Play or the Y button to drive");
  // Return is still bound as the second key, yet the text says Space: an empty first slot falls
  // back to the default's first key, not to the action's other one.
  b.set(Action::Start, Slot::Key1, 0);
  EXPECT_EQ(b.renamed("{key} or Play to go again"), "Space or Play to go again") << "no key: the default's name";
}

// Digits run from 1 at code 30 to 0 at 39, in keyboard order. Code 4 and kPadA are both "A", so a
// name alone does not tell a key from a button. A code without a name gives an empty text, both in
// a gap between named keys (100) and just past the last button (kPadBase + 21).
TEST(Bindings, NamesSayWhatIsOnTheKey) {
  const std::pair<int, const char*> names[] = {{4, "A"},
                                               {29, "Z"},
                                               {30, "1"},
                                               {39, "0"},
                                               {40, "Return"},
                                               {44, "Space"},
                                               {58, "F1"},
                                               {69, "F12"},
                                               {79, "→"},
                                               {80, "←"},
                                               {81, "↓"},
                                               {82, "↑"},
                                               {99, "Keypad ."},
                                               {225, "Left Shift"},
                                               {kPadA, "A"},
                                               {kPadStart, "Start"},
                                               {kPadBase + 20, "Touchpad"},
                                               {0, ""},
                                               {100, ""},
                                               {kPadBase + 21, ""}};
  for (const auto& [code, name] : names) EXPECT_EQ(inputName(code), name) << code;
}

}  // namespace
}  // namespace lumora::test
