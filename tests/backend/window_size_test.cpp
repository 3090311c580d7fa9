// The window's size and full screen, off screen: F11 and Alt+Enter switching full screen on and
// off and back to the size the window had, and after a resize, by the game or by anyone else, the
// display holding the new size and the pointer staying where it was on the screen.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "backend/Window.h"
#include "engine/display/Display.h"
#include "engine/input/Input.h"

namespace lumora {
namespace {

void key(SDL_Keycode k, Uint16 mod, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = k;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

void pointerAt(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

class WindowSize : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    display.setResolution(1000, 600, false);
    window.emplace(display, "window size test", log);
  }

  /// One frame as the windowed loop runs it: events, then what the game asked applied.
  void frame(bool withInput = true) {
    if (begun_) input.endFrame();
    events = window->poll(withInput ? &input : nullptr, display);
    input.beginFrame(1.0f / 60);
    begun_ = true;
    window->apply(display);
  }

  /// Whether the last frame's keys held a Return: one the game sees, or one a menu may take first.
  bool returnPressed() const {
    return input.keyDown(Key::Return) || std::any_of(events.menu.begin(), events.menu.end(), [](const MenuKey& k) {
             return k.kind == MenuKey::Kind::Accept && k.start == Key::Return;
           });
  }

  Display display;
  Input input;
  std::ostringstream log;
  std::optional<Window> window;
  WindowEvents events;

 private:
  bool begun_ = false;
};

TEST_F(WindowSize, F11AndAltEnterSwitchFullScreenOnAndBackToTheWindowsSize) {
  struct Case {
    const char* what;
    SDL_Keycode key;
    Uint16 mod;
  };
  for (const Case& c : {Case{"F11", SDLK_F11, KMOD_NONE}, Case{"Alt+Enter", SDLK_RETURN, KMOD_LALT},
                        Case{"Alt+Enter on the keypad", SDLK_KP_ENTER, KMOD_RALT}}) {
    SCOPED_TRACE(c.what);
    key(c.key, c.mod, true);
    key(c.key, c.mod, false);
    frame();
    EXPECT_TRUE(display.fullScreen());
    EXPECT_FALSE(returnPressed()) << "not also a Return, which would start a run";
    EXPECT_NE(display.width(), 1000) << "the display holds the full screen's size";

    key(c.key, c.mod, true);
    key(c.key, c.mod, false);
    frame();
    EXPECT_FALSE(display.fullScreen());
    EXPECT_EQ(display.width(), 1000) << "back at the size the window had";
    EXPECT_EQ(display.height(), 600);
  }

  key(SDLK_RETURN, KMOD_NONE, true);
  frame();
  EXPECT_TRUE(returnPressed()) << "Return alone is Return";
  EXPECT_FALSE(display.fullScreen());

  key(SDLK_F11, KMOD_NONE, true);
  frame(false);
  EXPECT_FALSE(display.fullScreen()) << "a scripted run takes no keys";
}

TEST_F(WindowSize, AfterAResizeTheDisplayAndThePointerFollowAtOnce) {
  pointerAt(100, 50);  // window pixels from the top left
  frame();
  EXPECT_EQ(input.pointerPosition().y, 550) << "from the bottom of a window 600 high";

  // Asked for by the game (a resolution button), then made by someone else (a window manager,
  // the player's drag): either way the pointer has not moved on the screen.
  display.setResolution(800, 500, false);
  frame();
  EXPECT_EQ(display.width(), 800);
  frame();  // the next frame's events: the window's own word on its new size
  EXPECT_EQ(input.pointerPosition().x, 100);
  EXPECT_EQ(input.pointerPosition().y, 450);

  SDL_Window* sdl = SDL_GL_GetCurrentWindow();
  ASSERT_NE(sdl, nullptr);
  SDL_SetWindowSize(sdl, 900, 700);
  frame();
  EXPECT_EQ(display.width(), 900);
  EXPECT_EQ(display.height(), 700);
  EXPECT_EQ(input.pointerPosition().y, 650);
}

}  // namespace
}  // namespace lumora
