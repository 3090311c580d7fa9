// The menus' focus on a small screen of its own: a main screen of three buttons and an on-screen
// arrow, and over it a menu of a 2 × 2 grid, a slider and a back button, with a question over
// that. Moves go by reading order (Tab) and by place (the arrows), presses are the buttons'
// clicks, and each screen keeps its focus while another lies over it.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/GameObject.h"
#include "engine/ui/MenuFocus.h"
#include "engine/ui/Widgets.h"
#include "support/Spy.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

// A button at (x, y) on the reference layout whose click pings the Spy on "NAMEHit".
std::string button(const std::string& name, int x, int y, bool back = false) {
  // The click's target is a separate object, so a scene holding this button needs spy(name) beside
  // it for hits() to count its clicks. `back` marks the button that back() presses.
  return R"({"name": ")" + name + R"(", "components": [{"type": "UiRect", "offset": [)" + std::to_string(x) + ", " +
         std::to_string(y) + R"(, 0], "size": [200, 80, 0]}, {"type": "Button", "back": )" + (back ? "true" : "false") +
         R"(, "onClick": [{"target": ")" + name + R"(Hit", "call": "Spy.ping"}]}]})";
}

// The Spy objects are listed as top-level objects, outside the screens, so hiding a screen does
// not hide its counters.
std::string spy(const std::string& name) {
  return R"({"name": ")" + name + R"(Hit", "components": [{"type": "Spy"}]})";
}

// One loaded scene with one MenuFocus that lives as long as it, so the focus left by one step of a
// test is there for the next. Loading runs no frame; a test that waits for a click or a slider
// change runs its own.
struct Screens {
  TestWorld w{registerSpy};
  MenuFocus focus;
  Screens() {
    std::string hits;
    // One name for each button() below. The arrow has none of its own, since its press is aimed at
    // PlayHit.
    for (const char* n : {"Play", "Cars", "Up", "A", "B", "C", "D", "Close", "Yes", "No"})
      hits += (hits.empty() ? "" : ", ") + spy(n);
    // Offsets grow upwards, so Cars at y 450 is the top of the main screen, and Up and Play at
    // -450 share its bottom row. In the menu, A and B lie over C and D, then Volume, then Close.
    // Menu and Question start hidden.
    w.load(R"({"objects": [)" + hits + R"(,
      {"name": "Main", "children": [)" +
           button("Cars", 500, 450) + ", " + button("Up", -300, -450) + ", " + button("Play", 300, -450) + R"(,
        {"name": "Arrow", "components": [{"type": "UiRect", "offset": [-800, -400, 0]}, {"type": "Button",
          "onPress": [{"target": "PlayHit", "call": "Spy.ping"}]}]}]},
      {"name": "Menu", "shown": false, "components": [{"type": "UiRect", "size": [1400, 900, 0]}], "children": [)" +
           button("A", -200, 200) + ", " + button("B", 200, 200) + ", " + button("C", -200, 0) + ", " +
           button("D", 200, 0) + R"(,
        {"name": "Volume", "components": [{"type": "UiRect", "offset": [0, -150, 0], "size": [600, 60, 0]},
          {"type": "Slider", "minValue": 0, "maxValue": 10, "value": 5}]},
        )" +
           button("Close", 0, -300, true) +
           R"(]},
      {"name": "Question", "shown": false, "components": [{"type": "UiRect", "size": [900, 400, 0]}], "children": [)" +
           button("Yes", -200, 0) + ", " + button("No", 200, 0, true) + R"(]}]})");
  }
  // Asks the focus anew on each call, so a screen shown or hidden just before counts without a
  // frame in between. No focus reads as "none".
  std::string focused() {
    GameObject* f = focus.focused(*w.world);
    return f ? f->name() : "none";
  }
  // Drops the result of the move; a test that cares whether the key was taken calls focus.move
  // itself.
  void move(MenuMove m) { focus.move(*w.world, m); }
  int hits(const std::string& name) { return w.component<Spy>(name + "Hit").calls; }
  void show(const char* name, bool shown) { w.object(name).setActive(shown); }
};

TEST(MenuFocus, TheMainScreenShowsNoFocusUntilAskedAndKeepsItsSidewaysKeys) {
  Screens s;
  EXPECT_EQ(s.focused(), "none");
  EXPECT_FALSE(s.focus.accept(*s.w.world)) << "Return is the game's own while nothing has the focus";
  EXPECT_FALSE(s.focus.move(*s.w.world, MenuMove::Left)) << "Left steers on the main screen";
  EXPECT_EQ(s.focused(), "none");
  // With nothing focused, Next does not take the top of the reading order, which would be Cars.
  s.move(MenuMove::Next);
  EXPECT_EQ(s.focused(), "Play") << "first where Return was: the end of the bottom row";
  s.move(MenuMove::Next);
  EXPECT_EQ(s.focused(), "Cars") << "round to the top; the arrow that only steers while held is left out";
  s.move(MenuMove::Previous);
  EXPECT_EQ(s.focused(), "Play");
  s.move(MenuMove::Right);
  EXPECT_EQ(s.focused(), "Play");
  ASSERT_TRUE(s.focus.accept(*s.w.world));
  s.w.frames(1);
  EXPECT_EQ(s.hits("Play"), 1) << "a press is the button's click, in the next frame";
  EXPECT_FALSE(s.focus.back(*s.w.world)) << "no screen is open to close: Escape may pause";
}

TEST(MenuFocus, AMenuStartsOnItsFirstButtonAndMovesByPlace) {
  Screens s;
  s.show("Menu", true);
  EXPECT_EQ(s.focused(), "A");
  struct Step {
    MenuMove move;
    const char* to;
  };
  // Each step starts where the one before ended. The second Right finds nothing beyond B and
  // stays, Down from C reaches the slider although it is centred between the columns, and Next and
  // Previous wrap between Close and A. The last step leaves the focus on Volume for the slider
  // checks below.
  for (const Step& step : {Step{MenuMove::Right, "B"}, Step{MenuMove::Right, "B"}, Step{MenuMove::Down, "D"},
                           Step{MenuMove::Left, "C"}, Step{MenuMove::Down, "Volume"}, Step{MenuMove::Down, "Close"},
                           Step{MenuMove::Up, "Volume"}, Step{MenuMove::Next, "Close"}, Step{MenuMove::Next, "A"},
                           Step{MenuMove::Previous, "Close"}, Step{MenuMove::Up, "Volume"}}) {
    s.move(step.move);
    EXPECT_EQ(s.focused(), step.to);
  }
  auto& slider = s.w.component<Slider>("Volume");
  // The range is 0 to 10, so one step is 10 / 20 = 0.5 and 5 becomes 5.5.
  s.move(MenuMove::Right);
  s.w.frames(1);
  EXPECT_FLOAT_EQ(slider.value, 5.5f) << "a focused slider takes Left and Right, a twentieth of its range";
  EXPECT_EQ(s.focused(), "Volume");
  // Two moves before a single frame both count: 5.5 - 2 × 0.5 = 4.5.
  s.move(MenuMove::Left);
  s.move(MenuMove::Left);
  s.w.frames(1);
  EXPECT_FLOAT_EQ(slider.value, 4.5f);
  // The focus is still on Volume here, so back() finds Close by its `back` mark and not by the
  // focus.
  ASSERT_TRUE(s.focus.back(*s.w.world));
  s.w.frames(1);
  EXPECT_EQ(s.hits("Close"), 1) << "Escape presses the menu's back button";
}

TEST(MenuFocus, EachScreenKeepsItsFocusUnderTheOneOverIt) {
  Screens s;
  // Two moves, so that the main screen is left on Cars and not on Play, where a fresh focus would
  // land; coming back to Cars then shows it was remembered. Moving the menu on to B does the same
  // for the menu.
  s.move(MenuMove::Next);
  s.move(MenuMove::Next);
  ASSERT_EQ(s.focused(), "Cars");
  s.show("Menu", true);
  s.move(MenuMove::Right);
  ASSERT_EQ(s.focused(), "B");
  s.show("Question", true);
  EXPECT_EQ(s.focused(), "No") << "a question starts on its way back";
  s.show("Question", false);
  EXPECT_EQ(s.focused(), "B") << "the menu's focus comes back";
  s.show("Menu", false);
  EXPECT_EQ(s.focused(), "Cars") << "and the main screen's under it";
  // Hiding the menu dropped its place on B, while the main screen, only covered and never hidden,
  // kept its own.
  s.show("Menu", true);
  EXPECT_EQ(s.focused(), "A") << "a menu opened again starts afresh";
  s.w.object("A").setActive(false);
  EXPECT_EQ(s.focused(), "B") << "a focused button that goes hands the focus to the first left";
}

}  // namespace
}  // namespace lumora::test
