// Game controllers in a real window (drawn off screen), played by SDL's virtual joysticks: one
// present when the window opens and one plugged in later, the stick and d-pad steering with the
// keys, each steering control going down as a press of its side, A as Space, Start as pause, and
// pads pulled out mid-run.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "VirtualPad.h"
#include "backend/Window.h"
#include "engine/display/Display.h"
#include "engine/input/Input.h"

namespace lumora {
namespace {

void key(SDL_Keycode k, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = k;
  SDL_PushEvent(&e);
}

constexpr Sint16 kFullRight = SDL_JOYSTICK_AXIS_MAX, kFullLeft = SDL_JOYSTICK_AXIS_MIN;
constexpr Sint16 stickAt(float x) { return static_cast<Sint16>(x * SDL_JOYSTICK_AXIS_MAX); }

class Controllers : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // SDL holds back a pad's input while no window has focus, and an off-screen one never has.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    // The first pad is there before the window opens.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    pads[0].attach();
    window.emplace(display, "controller test", log);
  }

  struct Seen {
    float horizontal;  ///< the axis after a whole second of ramping
    bool space;
    bool pause;
    bool left, right;  ///< a steering control to that side went down
  };
  /// One poll and one frame of a second, so the axis reaches its target. A press that the menus
  /// may take (A, as Return and Space) counts as Space when it would be Space where none does.
  Seen frame(bool withInput = true) {
    WindowEvents ev = window->poll(withInput ? &input : nullptr, display);
    bool startsAsSpace = std::any_of(ev.menu.begin(), ev.menu.end(), [](const MenuKey& k) {
      return k.kind == MenuKey::Kind::Accept && k.start == Key::Space;
    });
    input.beginFrame(1);
    Seen seen{input.axis("Horizontal"), input.keyDown(Key::Space) || startsAsSpace, ev.pauseKey,
              input.keyDown(Key::Left), input.keyDown(Key::Right)};
    input.endFrame();
    return seen;
  }

  Display display;
  Input input;
  std::ostringstream log;
  std::optional<Window> window;  // closes SDL: goes after the pads
  VirtualPad pads[2];
};

TEST_F(Controllers, PadsPresentAndPluggedInLaterSteerWithTheKeys) {
  EXPECT_EQ(window->controllers(), 1) << "the pad present at the start";
  EXPECT_EQ(log.str(), "");
  pads[1].attach();
  frame();
  EXPECT_EQ(window->controllers(), 2) << "the pad plugged in, and the first one once";

  struct Case {
    const char* what;
    std::vector<SDL_Keycode> keys;
    Sint16 stick;              // pad 0's left stick
    bool dpadLeft, dpadRight;  // on pad 1
    float horizontal;
  };
  for (const Case& c : std::vector<Case>{
           {"stick inside the dead zone", {}, stickAt(0.15f), false, false, 0},
           {"stick full right", {}, kFullRight, false, false, 1},
           {"stick full left", {}, kFullLeft, false, false, -1},
           {"stick part way: rescaled past the dead zone", {}, stickAt(0.6f), false, false, 0.5f},
           {"stick part way left", {}, stickAt(-0.6f), false, false, -0.5f},
           {"d-pad left", {}, 0, true, false, -1},
           {"d-pad right over the other pad's stick left", {}, stickAt(-0.6f), false, true, 1},
           {"key D over a weaker stick left", {SDLK_d}, stickAt(-0.6f), false, false, 1},
           {"key A", {SDLK_a}, 0, false, false, -1},
           {"right arrow", {SDLK_RIGHT}, 0, false, false, 1},
           {"left arrow", {SDLK_LEFT}, 0, false, false, -1},
           {"left arrow and D cancel out", {SDLK_LEFT, SDLK_d}, 0, false, false, 0},
       }) {
    for (SDL_Keycode k : c.keys) key(k, true);
    pads[0].stick(c.stick);
    pads[1].button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, c.dpadLeft);
    pads[1].button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, c.dpadRight);
    EXPECT_NEAR(frame().horizontal, c.horizontal, 1e-3) << c.what;

    for (SDL_Keycode k : c.keys) key(k, false);
    pads[0].stick(0);
    pads[1].button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    pads[1].button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    EXPECT_EQ(frame().horizontal, 0) << "let go after: " << c.what;
  }
}

TEST_F(Controllers, EachSteeringControlGoingDownIsOnePressOfItsSide) {
  pads[1].attach();
  frame();
  auto repeat = [](SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = 1;
    e.key.keysym.sym = k;
    SDL_PushEvent(&e);
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    bool left, right;  ///< the presses seen in the frame after it
  };
  for (const Step& s : std::vector<Step>{
           {"left arrow down", [] { key(SDLK_LEFT, true); }, true, false},
           {"held, repeating", [&] { repeat(SDLK_LEFT); }, false, false},
           {"let go", [] { key(SDLK_LEFT, false); }, false, false},
           {"A", [] { key(SDLK_a, true); }, true, false},
           {"D with A held", [] { key(SDLK_d, true); }, false, true},
           {"both let go",
            [] {
              key(SDLK_a, false);
              key(SDLK_d, false);
            },
            false, false},
           {"right arrow", [] { key(SDLK_RIGHT, true); }, false, true},
           {"let go", [] { key(SDLK_RIGHT, false); }, false, false},
           {"d-pad left", [&] { pads[1].button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); }, true, false},
           {"still held", [] {}, false, false},
           {"let go", [&] { pads[1].button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false); }, false, false},
           {"d-pad right", [&] { pads[1].button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true); }, false, true},
           {"let go", [&] { pads[1].button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false); }, false, false},
           {"stick inside the dead zone", [&] { pads[0].stick(stickAt(0.15f)); }, false, false},
           {"stick out of it to the right", [&] { pads[0].stick(stickAt(0.6f)); }, false, true},
           {"further right", [&] { pads[0].stick(kFullRight); }, false, false},
           {"across to the left", [&] { pads[0].stick(stickAt(-0.6f)); }, true, false},
           {"back to the middle", [&] { pads[0].stick(0); }, false, false},
           {"left again", [&] { pads[0].stick(kFullLeft); }, true, false},
       }) {
    s.act();
    Seen seen = frame();
    EXPECT_EQ(seen.left, s.left) << s.what;
    EXPECT_EQ(seen.right, s.right) << s.what;
    EXPECT_FALSE(seen.space) << s.what << ": steering is not Space";
  }
}

TEST_F(Controllers, AIsSpaceAndStartPausesOnEitherPad) {
  pads[1].attach();
  frame();
  for (VirtualPad& pad : pads) {
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    Seen pressed = frame();
    EXPECT_TRUE(pressed.space);
    EXPECT_FALSE(pressed.pause);
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_FALSE(frame().space) << "one press, one Space";

    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    Seen paused = frame();
    EXPECT_TRUE(paused.pause);
    EXPECT_FALSE(paused.space);
    EXPECT_FALSE(frame().pause) << "held Start pauses once";
    pad.button(SDL_CONTROLLER_BUTTON_START, false);
    frame();
  }
}

TEST_F(Controllers, ScriptedRunsIgnoreThePadsButStillFollowThem) {
  pads[0].stick(kFullRight);
  pads[0].button(SDL_CONTROLLER_BUTTON_A, true);
  pads[1].attach();
  Seen seen = frame(false);
  EXPECT_EQ(seen.horizontal, 0);
  EXPECT_FALSE(seen.space);
  EXPECT_FALSE(seen.right);
  EXPECT_EQ(window->controllers(), 2);
  pads[1].detach();
  frame(false);
  EXPECT_EQ(window->controllers(), 1);
}

TEST_F(Controllers, APadPulledOutMidRunLetsGoOfTheAxis) {
  pads[1].attach();
  pads[0].stick(kFullLeft);
  pads[1].button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  pads[1].button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  EXPECT_EQ(frame().horizontal, 0) << "equal pushes to both sides";

  pads[1].detach();  // with its d-pad held
  EXPECT_EQ(frame().horizontal, -1);
  EXPECT_EQ(window->controllers(), 1);
  pads[0].detach();  // with its stick pushed
  EXPECT_EQ(frame().horizontal, 0);
  EXPECT_EQ(window->controllers(), 0);

  // The game goes on, and a pad plugged in again plays.
  for (int i = 0; i < 3; ++i) frame();
  pads[0].attach();
  pads[0].stick(kFullRight);
  EXPECT_EQ(frame().horizontal, 1);
  EXPECT_EQ(window->controllers(), 1);
}

}  // namespace
}  // namespace lumora
