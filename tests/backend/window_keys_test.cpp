// The keys in a real window (drawn off screen) as the menus and the game get them: Tab, Shift+Tab
// and the arrows as moves, Escape as the way back that may pause, Return and Space as presses that
// are start keys too, rebound keys doing what they are bound to, and every key as it is while the
// settings listen for a new binding.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "VirtualPad.h"
#include "backend/Window.h"
#include "engine/display/Display.h"
#include "engine/input/Bindings.h"
#include "engine/input/Input.h"

namespace lumora {
namespace {

// Only queues the event; nothing acts on it until `frame` polls. The keycode is looked up from the
// scancode, so the two fields of the event agree, and `mod` carries Shift without a Shift key
// event of its own.
void key(SDL_Scancode code, bool down, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

// Each test drives one window, one `Input` and one pad, so a key or button left down carries over
// into the next `frame`.
class WindowKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // SDL drops joystick events while no window has the focus unless this is set, and it is set
    // before the joystick subsystem starts.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    pad.attach();
    // Built here rather than with the fixture, because the video driver must be chosen before the
    // window opens.
    window.emplace(display, "keys test", log);
  }
  /// What one key's press and release came to: the menus' keys, and the game's.
  struct Seen {
    std::vector<MenuKey> menu;
    // `frame` fills this struct by position, so a new field needs its value at the same place
    // there.
    bool space, ret, left, right, pause;
    std::vector<int> heard;
  };
  // Down and up are queued before a single poll, so a key counts as down in that frame even though
  // it has already been released: A gives `left` true.
  Seen press(SDL_Scancode code, Uint16 mod = KMOD_NONE) {
    key(code, true, mod);
    key(code, false, mod);
    return frame();
  }
  // The order matters: the poll feeds `input`, `beginFrame` opens the frame, and everything is
  // copied out before `endFrame` closes it.
  Seen frame() {
    WindowEvents ev = window->poll(&input, display);
    input.beginFrame(1.0f / 60);
    Seen seen{ev.menu,
              input.keyDown(Key::Space),
              input.keyDown(Key::Return),
              input.keyDown(Key::Left),
              input.keyDown(Key::Right),
              ev.pauseKey,
              input.heard()};
    input.endFrame();
    return seen;
  }

  Display display;
  Input input;
  std::ostringstream log;
  VirtualPad pad;
  std::optional<Window> window;  // closes SDL: goes before the pad
};

// Exactly one entry is required, so a release that added a second would fail; the size test also
// guards `keys[0]`.
bool isMove(const std::vector<MenuKey>& keys, MenuMove move) {
  return keys.size() == 1 && keys[0].kind == MenuKey::Kind::Move && keys[0].move == move;
}

TEST_F(WindowKeys, TheMenusKeysAndTheGamesComeApart) {
  EXPECT_TRUE(isMove(press(SDL_SCANCODE_TAB).menu, MenuMove::Next));
  EXPECT_TRUE(isMove(press(SDL_SCANCODE_TAB, KMOD_LSHIFT).menu, MenuMove::Previous));
  EXPECT_TRUE(isMove(press(SDL_SCANCODE_UP).menu, MenuMove::Up));
  Seen left = press(SDL_SCANCODE_LEFT);
  EXPECT_TRUE(isMove(left.menu, MenuMove::Left));
  EXPECT_TRUE(left.left) << "and a steering press, for the main screen";
  Seen a = press(SDL_SCANCODE_A);
  EXPECT_TRUE(a.menu.empty()) << "A steers and moves no focus";
  EXPECT_TRUE(a.left);

  Seen escape = press(SDL_SCANCODE_ESCAPE);
  // Fatal, as the lines below index the first entry.
  ASSERT_EQ(escape.menu.size(), 1u);
  EXPECT_EQ(escape.menu[0].kind, MenuKey::Kind::Back);
  EXPECT_TRUE(escape.menu[0].pauses);
  EXPECT_FALSE(escape.pause) << "the menus decide whether Escape closes a screen or pauses";
  EXPECT_TRUE(press(SDL_SCANCODE_P).pause);

  Seen space = press(SDL_SCANCODE_SPACE);
  ASSERT_EQ(space.menu.size(), 1u);
  EXPECT_EQ(space.menu[0].kind, MenuKey::Kind::Accept);
  EXPECT_EQ(space.menu[0].start, Key::Space);
  EXPECT_FALSE(space.space) << "Space reaches the game only where no menu takes it";
  EXPECT_EQ(press(SDL_SCANCODE_KP_ENTER).menu.at(0).start, Key::Return);
}

TEST_F(WindowKeys, ReboundKeysDoWhatTheyAreBoundTo) {
  Bindings b = Bindings::defaults();
  b.set(Action::SteerLeft, Slot::Key1, SDL_SCANCODE_J);
  b.set(Action::Start, Slot::Key1, SDL_SCANCODE_S);
  // Pad buttons share the number range of the keys, shifted by `kPadBase`: Y is SDL's button 3, so
  // its code is `kPadBase + 3`.
  b.set(Action::Pause, Slot::Pad, kPadBase + SDL_CONTROLLER_BUTTON_Y);
  window->setBindings(b);
  // Pressed without a release, so J is still held in the longer frame below.
  key(SDL_SCANCODE_J, true);
  Seen held = frame();
  EXPECT_TRUE(held.left);
  input.beginFrame(1);  // a second of ramping
  EXPECT_EQ(input.axis("Horizontal"), -1) << "J held steers left";
  input.endFrame();
  key(SDL_SCANCODE_J, false);
  // Takes in J's release; otherwise `left` could still be true from J when the arrow is tried.
  frame();
  Seen arrow = press(SDL_SCANCODE_LEFT);
  EXPECT_FALSE(arrow.left) << "the arrow no longer steers";
  EXPECT_TRUE(isMove(arrow.menu, MenuMove::Left)) << "but moves in the menus still";
  Seen s = press(SDL_SCANCODE_S);
  EXPECT_TRUE(s.space) << "S starts a run, as Space did";
  EXPECT_TRUE(s.menu.empty());
  EXPECT_FALSE(press(SDL_SCANCODE_SPACE).menu.at(0).start) << "Space presses in the menus, and starts nothing";

  frame();
  pad.button(SDL_CONTROLLER_BUTTON_Y, true);
  EXPECT_TRUE(frame().pause);
  pad.button(SDL_CONTROLLER_BUTTON_Y, false);
  // Y's release and Start's press arrive in one frame: neither pauses, since the binding moved
  // from Start to Y.
  pad.button(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_FALSE(frame().pause);
  pad.button(SDL_CONTROLLER_BUTTON_START, false);
  frame();
}

TEST_F(WindowKeys, WhileListeningEveryKeyAndButtonIsHeardAsItIs) {
  frame();
  input.setListening(true);
  Seen escape = press(SDL_SCANCODE_ESCAPE);
  // One entry for a press and a release: only the press is heard.
  EXPECT_EQ(escape.heard, std::vector<int>{keys::kEscape});
  EXPECT_TRUE(escape.menu.empty()) << "no screen closes";
  Seen f11 = press(SDL_SCANCODE_F11);
  EXPECT_EQ(f11.heard, std::vector<int>{keys::kF11});
  EXPECT_FALSE(display.fullScreen()) << "no switch to full screen";
  pad.button(SDL_CONTROLLER_BUTTON_B, true);
  EXPECT_EQ(frame().heard, std::vector<int>{keys::kPadB});
  pad.button(SDL_CONTROLLER_BUTTON_B, false);
  // B's release is still queued here, so it is polled together with Tab after listening has ended,
  // and neither may be heard.
  input.setListening(false);
  EXPECT_TRUE(press(SDL_SCANCODE_TAB).heard.empty());
}

TEST_F(WindowKeys, ThePadsDpadStickAndBAreTheMenusToo) {
  frame();
  struct Case {
    const char* what;
    std::function<void(bool)> act;
    std::optional<MenuMove> move;
    bool back;
  };
  // Each row has either a `move` or `back`, and `act` presses with true and lets go with false.
  // The stick's vertical axis is negative upwards, so its minimum means up, and 0 is the centre.
  for (const Case& c : std::vector<Case>{
           {"d-pad up", [&](bool d) { pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, d); }, MenuMove::Up, false},
           {"d-pad down", [&](bool d) { pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, d); }, MenuMove::Down, false},
           {"d-pad right", [&](bool d) { pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, d); }, MenuMove::Right, false},
           {"stick up", [&](bool d) { pad.stickY(d ? SDL_JOYSTICK_AXIS_MIN : 0); }, MenuMove::Up, false},
           {"stick left", [&](bool d) { pad.stick(d ? SDL_JOYSTICK_AXIS_MIN : 0); }, MenuMove::Left, false},
           {"B", [&](bool d) { pad.button(SDL_CONTROLLER_BUTTON_B, d); }, std::nullopt, true},
       }) {
    c.act(true);
    Seen seen = frame();
    // Let go and polled before the checks, so that the next row starts with the pad at rest.
    c.act(false);
    frame();
    ASSERT_EQ(seen.menu.size(), 1u) << c.what;
    if (c.move) {
      EXPECT_TRUE(isMove(seen.menu, *c.move)) << c.what;
    }
    if (c.back) {
      EXPECT_EQ(seen.menu[0].kind, MenuKey::Kind::Back) << c.what;
      EXPECT_FALSE(seen.menu[0].pauses) << "B never pauses";
    }
  }
}

}  // namespace
}  // namespace lumora
