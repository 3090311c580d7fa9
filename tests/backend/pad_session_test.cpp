// A session with a controller alone on both tracks, in a window drawn off screen, with SDL's
// virtual pad: from the launch's how-to through a first run, the shop and a second run, every key
// going through the window and the menus' focus as in the game. The focus shows as a ring on the
// screen. Its moments are written to pad-session-*.png in the test's folder, to look at.
#include <gtest/gtest.h>

#include <string>

#include "GameWindow.h"
#include "VirtualPad.h"
#include "backend/Screenshot.h"
#include "core/SpeedSettings.h"
#include "engine/ui/MenuFocus.h"
#include "garage/ShopMenu.h"

namespace lumora::test {
namespace {

class PadSession : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);  // an off-screen window never has the focus
  }
  bool city() const { return std::string(GetParam()) == "LumoraScene2"; }

  /// One frame of the windowed loop: the pad's events, the menus' keys, the frame, the ring.
  void frame(GameWindow& g) {
    WindowEvents ev = g.poll();
    for (const MenuKey& key : ev.menu) focus.press(*g.w.world, key, paused);
    if (ev.pauseKey) paused = !paused;
    g.setFocused(focus.focused(*g.w.world));
    if (!paused) g.frames(1);
  }
  /// A button pressed and let go, a few frames each.
  void tap(GameWindow& g, SDL_GameControllerButton b) {
    pad->button(b, true);
    for (int i = 0; i < 3; ++i) frame(g);
    pad->button(b, false);
    for (int i = 0; i < 3; ++i) frame(g);
  }
  bool playing(GameWindow& g) const {
    return city() ? g.w.component<SpeedSettings2>("SpeedNumber").playing
                  : g.w.component<SpeedSettings>("SpeedNumber").playing;
  }
  void waitForCar(GameWindow& g) {
    for (int i = 0; i < 200 && !g.w.find("auto(Clone)"); ++i) frame(g);
    frame(g);
  }
  std::string focused(GameWindow& g) {
    GameObject* f = focus.focused(*g.w.world);
    return f ? f->name() : "none";
  }
  /// The d-pad's `way` (up or down: on the main screen they go through its buttons in turn)
  /// until `name` has the focus.
  void focusOn(GameWindow& g, const std::string& name, SDL_GameControllerButton way) {
    for (int taps = 0; taps < 20 && focused(g) != name; ++taps) tap(g, way);
    ASSERT_EQ(focused(g), name);
  }
  void shot(GameWindow& g, const std::string& moment) {
    writePng("pad-session-" + std::string(city() ? "city-" : "country-") + moment + ".png", g.redraw());
  }

  VirtualPad* pad = nullptr;
  MenuFocus focus;
  bool paused = false;
};

TEST_P(PadSession, FromTheLaunchToASecondRunWithAPadAlone) {
  GameWindow g(GetParam(), {{"snowmenSmashed", 10}, {"presentsCollected", 10}});
  VirtualPad plugged;  // plugged in once the window is open; pulled out before it closes
  plugged.attach();
  pad = &plugged;
  waitForCar(g);
  ASSERT_EQ(g.controllers(), 1);
  ASSERT_TRUE(g.w.object("HowTo").shown()) << "a launch with no run behind it";
  shot(g, "launch");
  const Image withHowTo = g.redraw();
  const UiBox howTo = g.box(g.w.object("HowTo"));

  tap(g, SDL_CONTROLLER_BUTTON_A);
  EXPECT_FALSE(g.w.object("HowTo").shown());
  EXPECT_GT(pixelsChangedIn(withHowTo, g.redraw(), howTo), 5000) << "the how-to stood on the screen, and went";
  ASSERT_TRUE(playing(g)) << "A started the first run, and put the how-to away";
  pad->stick(SDL_JOYSTICK_AXIS_MIN);  // hard left, into the snow
  for (int i = 0; i < 600 && playing(g); ++i) frame(g);
  pad->stick(0);
  ASSERT_FALSE(playing(g)) << "the run ended";
  waitForCar(g);

  // The d-pad's down shows the focus on Play; up goes to the menus at the top.
  tap(g, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(focused(g), "Play");
  const UiBox play = g.box(g.w.object("Play"));
  shot(g, "focus-on-play");
  Image ringed = g.redraw();
  g.setFocused({});
  EXPECT_GT(pixelsChangedIn(ringed, g.redraw(), UiBox{play.left - 8, play.top - 8, play.width + 16, play.height + 16}),
            200)
      << "the focus is a ring to be seen";
  pad->stickY(SDL_JOYSTICK_AXIS_MIN);  // the stick up: a move up
  frame(g);
  pad->stickY(0);
  frame(g);
  EXPECT_NE(focused(g), "Play");
  focusOn(g, "OpenShop", SDL_CONTROLLER_BUTTON_DPAD_UP);
  tap(g, SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(g.w.object("ShopScreen").shown());
  tap(g, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(focused(g), "Car2");
  tap(g, SDL_CONTROLLER_BUTTON_A);
  shot(g, "shop");
  EXPECT_EQ(city() ? g.w.component<ShopMenu2>("Shop").selectedCar : g.w.component<ShopMenu>("Shop").selectedCar, 2);
  tap(g, SDL_CONTROLLER_BUTTON_B);
  EXPECT_FALSE(g.w.object("ShopScreen").shown()) << "B closes the shop";
  EXPECT_FALSE(paused);
  waitForCar(g);

  tap(g, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  focusOn(g, "Play", SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  tap(g, SDL_CONTROLLER_BUTTON_A);
  EXPECT_TRUE(playing(g)) << "the second run, in the new car";
  tap(g, SDL_CONTROLLER_BUTTON_START);
  EXPECT_TRUE(paused) << "Start pauses";
  tap(g, SDL_CONTROLLER_BUTTON_START);
  EXPECT_FALSE(paused);
}

INSTANTIATE_TEST_SUITE_P(BothTracks, PadSession, ::testing::Values("LumoraScene", "LumoraScene2"));

}  // namespace
}  // namespace lumora::test
