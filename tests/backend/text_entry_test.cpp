// Typing into a text field in a real window (drawn off screen): while the game wants text, keys
// type instead of steering, starting or pausing; Backspace takes a character back and Return
// confirms. Without a field, the same keys play.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "backend/Window.h"
#include "engine/display/Display.h"
#include "engine/input/Input.h"

namespace lumora {
namespace {

void push(SDL_Keycode k, const char* typed = nullptr) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = k;
  SDL_PushEvent(&e);
  if (typed) {
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    SDL_strlcpy(t.text.text, typed, sizeof t.text.text);
    SDL_PushEvent(&t);
  }
  SDL_Event up = e;
  up.type = SDL_KEYUP;
  up.key.state = SDL_RELEASED;
  SDL_PushEvent(&up);
}

TEST(TextEntry, KeysTypeWhileAFieldWantsTextAndPlayOtherwise) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Display display;
  Input input;
  std::ostringstream log;
  Window window(display, "text entry test", log);

  for (bool wanted : {true, false}) {
    input.beginFrame(0);
    if (wanted) input.wantText();  // as a focused TextField does in its update
    input.endFrame();
    push(SDLK_p, "p");
    push(SDLK_SPACE, " ");
    push(SDLK_d, "\xC3\xA9");  // a key that types "é" on this layout
    push(SDLK_BACKSPACE);
    push(SDLK_RETURN);
    WindowEvents ev = window.poll(&input, display);
    input.beginFrame(1.0f / 60);
    if (wanted) {
      EXPECT_EQ(input.typed(), "p \xC3\xA9\b");  // the field takes the Backspace's character back
      EXPECT_FALSE(ev.pauseKey) << "P types";
      EXPECT_FALSE(input.keyDown(Key::Space)) << "Space types";
      EXPECT_FALSE(input.keyDown(Key::Right)) << "D types";
      EXPECT_TRUE(input.keyDown(Key::Return)) << "Return confirms";
    } else {
      EXPECT_EQ(input.typed(), "") << "no field: nothing is typed";
      EXPECT_TRUE(ev.pauseKey);
      EXPECT_TRUE(input.keyDown(Key::Right));
    }
    input.endFrame();
  }
}

}  // namespace
}  // namespace lumora
