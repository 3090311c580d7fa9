#include "backend/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <epoxy/gl.h>
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <iostream>
#include <thread>

#include "backend/WindowIcon.h"
#include "engine/application/Application.h"
#include "engine/display/Display.h"
#include "engine/input/Input.h"

namespace lumora {

namespace {

constexpr int kBackspace = SDL_SCANCODE_BACKSPACE;  // takes back a typed character

std::string sdlError(const std::string& what) {
  const char* e = SDL_GetError();
  return what + (e && *e ? std::string(": ") + e : std::string());
}

constexpr float kDeadZone = 0.2f;  // of the stick's travel, ignored around the centre

// A stick's raw reading past the dead zone, rescaled so that full travel is still ±1.
float stickPush(Sint16 raw) {
  float x = std::clamp(static_cast<float>(raw) / SDL_JOYSTICK_AXIS_MAX, -1.0f, 1.0f);
  float past = std::abs(x) - kDeadZone;
  if (past <= 0) return 0;
  return std::copysign(std::min(past / (1 - kDeadZone), 1.0f), x);
}

// The strongest push to each side; pushes to both sides equally strong cancel out.
struct Pushes {
  float left = 0, right = 0;  // 0..1 each
  void add(float push) {
    if (push > 0) right = std::max(right, push);
    if (push < 0) left = std::max(left, -push);
  }
  float result() const { return right > left ? right : (left > right ? -left : 0.0f); }
};

// Wayland's client library prints a complaint of its own on stderr when it has no socket to look
// for (no XDG_RUNTIME_DIR), which SDL then reports as a failure anyway. When Wayland cannot be
// reached, a player who named no driver gets every other driver SDL has, in its own order, and
// one who named Wayland alone is told so at once.
void leaveOutUnreachableWayland() {
  auto set = [](const char* name) {
    const char* v = SDL_getenv(name);
    return v && *v;
  };
  const char* waylandDisplay = SDL_getenv("WAYLAND_DISPLAY");
  if (set("XDG_RUNTIME_DIR") || set("WAYLAND_SOCKET") || (waylandDisplay && waylandDisplay[0] == '/')) return;
  if (set("SDL_VIDEODRIVER")) {
    if (SDL_strcasecmp(SDL_getenv("SDL_VIDEODRIVER"), "wayland") != 0) return;
    throw WindowError(
        "cannot open a window: no display (Wayland has no XDG_RUNTIME_DIR to find its socket in); "
        "run the game with --headless");
  }
  std::string others;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    std::string name = SDL_GetVideoDriver(i);
    if (name != "wayland") others += (others.empty() ? "" : ",") + name;
  }
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, others.c_str(), SDL_HINT_OVERRIDE);
}

// In a Wayland session the game takes SDL's Wayland driver, which SDL 2 would otherwise try only
// after X11 (getting the session's X11 stand-in), and X11 when Wayland does not start. A driver
// the player named stands. Returns whether Wayland was put first.
bool preferWaylandInItsSession() {
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  const char* named = SDL_getenv("SDL_VIDEODRIVER");
  if (!wayland || !*wayland || (named && *named)) return false;
  // Left out as unreachable (leaveOutUnreachableWayland), it stays out.
  if (const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER); chosen && SDL_strstr(chosen, "wayland") != chosen) {
    return false;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
  return true;
}

// What the desktop knows the game by, set before SDL's video starts: the window's class and
// Wayland app id (from these variables only, in SDL 2), a player's own left as they are; the
// name a held screensaver is held under, "My SDL application" unless told; and the screensaver
// let be until a run holds it off.
void introduceToTheDesktop() {
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", Window::kAppId, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", Window::kAppId, 0);
  SDL_SetHint(SDL_HINT_APP_NAME, "Lumora");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
}

// The icon of the launcher entry, on the window itself for task bars and window switchers that
// go by the window. A picture that does not decode leaves the window without one.
void setIcon(SDL_Window* window) {
  int width = 0, height = 0, channels = 0;
  unsigned char* rgba =
      stbi_load_from_memory(kWindowIconPng, static_cast<int>(kWindowIconPngSize), &width, &height, &channels, 4);
  if (!rgba) return;
  if (SDL_Surface* icon =
          SDL_CreateRGBSurfaceWithFormatFrom(rgba, width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
  stbi_image_free(rgba);
}

// SDL's drivers that draw where no one sees it, with no display and no refresh to wait for.
bool drawsOffScreen(const char* driver) {
  return driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

}  // namespace

Window::Window(Display& display, const std::string& title) : Window(display, title, std::cerr) {}

void Window::startVideo() {
  leaveOutUnreachableWayland();
  bool waylandFirst = preferWaylandInItsSession();
  introduceToTheDesktop();
  bool started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  if (!started && waylandFirst) {
    // SDL tries X11 itself when no Wayland server answers; this is one that answered and then
    // would not start.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  }
  if (!started) {
    // SDL_VIDEODRIVER names a driver that is not built in or finds no display: "x11 not available".
    throw WindowError("cannot open a window: no display (" + std::string(SDL_GetError()) +
                      "); run the game with --headless");
  }
  // With no X11 or Wayland display SDL falls back to drawing off screen: a window no one would
  // see. Only take that when it was asked for by name (tests, screenshots on a server).
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (drawsOffScreen(driver) && !(asked && SDL_strcasecmp(asked, driver) == 0)) {
    SDL_Quit();
    throw WindowError(
        "cannot open a window: no display (neither X11 nor Wayland answers); run the game with "
        "--headless, or set SDL_VIDEODRIVER=offscreen to draw off screen");
  }
}

void Window::checkDisplay() {
  startVideo();
  SDL_Quit();
}

Window::Window(Display& display, const std::string& title, std::ostream& log) {
  startVideo();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (display.fullScreen()) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int roomX = 0, roomY = 0, roomWidth = INT_MAX, roomHeight = INT_MAX;
  roomOnDesktop(roomX, roomY, roomWidth, roomHeight);  // no window yet: the first display's, without borders
  windowedWidth_ = std::clamp(display.width(), 1, roomWidth);
  windowedHeight_ = std::clamp(display.height(), 1, roomHeight);
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowedWidth_,
                             windowedHeight_, flags);
  if (!window_) {
    std::string msg = sdlError("cannot open a window (no display or no OpenGL?)");
    SDL_Quit();
    throw WindowError(msg + "; run the game with --headless");
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    std::string msg = sdlError("cannot get an OpenGL 3.3 core context");
    SDL_DestroyWindow(window_);
    SDL_Quit();
    throw WindowError(msg);
  }
  SDL_GL_MakeCurrent(window_, context_);
  setIcon(window_);
  // The off-screen and dummy drivers take a swap interval, but have no display to wait for.
  vsync_ = SDL_GL_SetSwapInterval(1) == 0 && !drawsOffScreen(SDL_GetCurrentVideoDriver());
  appliedFullScreen_ = display.fullScreen();
  resized(nullptr, display);

  // Controllers are a bonus: without them the keyboard still plays.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    log << sdlError("lumora: no game controllers") << "; play with the keyboard\n";
    return;
  }
  controllersStarted_ = true;
  // SDL also announces these as added; openController takes each once.
  for (int i = 0; i < SDL_NumJoysticks(); ++i) openController(i);
}

void Window::openController(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (id < 0 || controllers_.count(id)) return;
  if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex)) controllers_[id] = c;
}

void Window::closeController(int instanceId) {
  auto it = controllers_.find(instanceId);
  if (it == controllers_.end()) return;
  SDL_GameControllerClose(it->second);
  controllers_.erase(it);
  stickSides_.erase(instanceId);
  stickRows_.erase(instanceId);
}

Window::~Window() {
  for (auto& [id, c] : controllers_) SDL_GameControllerClose(c);
  controllers_.clear();
  if (controllersStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

WindowEvents Window::poll(Input* input, Display& display) {
  WindowEvents ev;
  SDL_Event e;
  bool steeringChanged = false;
  int w = 0, h = 0;
  realSize(w, h);
  if (sizeChecks_ > 0) {
    --sizeChecks_;
    if (w != appliedWidth_ || h != appliedHeight_) resized(input, display);
  }
  while (SDL_PollEvent(&e)) {
    ev.any = true;
    switch (e.type) {
      case SDL_QUIT:
        ev.quit = true;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_MINIMIZED:
            ev.lostFocus = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_RESTORED:
            ev.gainedFocus = true;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            resized(input, display);
            realSize(w, h);
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool down = e.type == SDL_KEYDOWN, fresh = down && !e.key.repeat;
        // Where the key sits; an event made up by a tool may name only what it types.
        int code = e.key.keysym.scancode != SDL_SCANCODE_UNKNOWN ? e.key.keysym.scancode
                                                                 : SDL_GetScancodeFromKey(e.key.keysym.sym);
        if (code == keys::kKeypadEnter) code = keys::kReturn;  // either Return does what Return does
        if (!input) {
          // A replay has keys of its own (src/program/Windowed.cpp), and still pauses.
          if (fresh && bindings_.has(Action::Pause, code)) ev.pauseKey = true;
          if (fresh) ev.keys.push_back(code);
          break;
        }
        if (input->listening()) {
          if (fresh) input->hear(code);
          if (!down) heldSteering_.erase(code);
          steeringChanged = true;
          break;
        }
        // While a text field has the keyboard, keys type (SDL_TEXTINPUT brings the text): only
        // Backspace, Return (which confirms), Escape, Tab, the arrows and F11 do anything more.
        if (input->textWanted()) {
          if (down && code == kBackspace) input->typeText("\b");
          if (fresh && code == keys::kReturn) {  // Return confirms what was typed, whatever has the menu's focus
            input->pressKey(Key::Return);
            break;
          }
          constexpr int kStillKeys[] = {keys::kEscape, keys::kReturn, keys::kTab,   keys::kUp,
                                        keys::kDown,   keys::kLeft,   keys::kRight, keys::kF11};
          if (std::find(std::begin(kStillKeys), std::end(kStillKeys), code) == std::end(kStillKeys)) break;
        }
        if (code == keys::kReturn && (e.key.keysym.mod & KMOD_ALT)) {
          if (fresh) toggleFullScreen(display);
          break;  // Alt+Enter is not also a Return
        }
        // A key let go leaves the held ones even when it was rebound while held.
        if (!down && heldSteering_.erase(code)) steeringChanged = true;
        if (down && (bindings_.has(Action::SteerLeft, code) || bindings_.has(Action::SteerRight, code))) {
          heldSteering_.insert(code);
          steeringChanged = true;
        }
        if (!fresh) break;
        input->noteAnyPress();
        pressed(code, e.key.keysym.mod & KMOD_SHIFT, *input, display, ev);
        break;
      }
      case SDL_TEXTINPUT:
        if (input && input->textWanted()) input->typeText(e.text.text);
        break;
      case SDL_MOUSEMOTION:
        mouseSeen_ = true;
        mouseX_ = e.motion.x;
        mouseY_ = e.motion.y;
        if (input) input->setPointer({static_cast<float>(e.motion.x), static_cast<float>(h - e.motion.y)});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.type == SDL_MOUSEBUTTONDOWN) ev.clicked = true;
        mouseSeen_ = true;
        mouseX_ = e.button.x;
        mouseY_ = e.button.y;
        if (!input) break;
        input->setPointer({static_cast<float>(e.button.x), static_cast<float>(h - e.button.y)});
        if (e.button.button == SDL_BUTTON_LEFT) input->setButton(0, e.type == SDL_MOUSEBUTTONDOWN);
        if (e.button.button == SDL_BUTTON_RIGHT) input->setButton(1, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      case SDL_CONTROLLERDEVICEADDED:
        openController(e.cdevice.which);  // a device index
        steeringChanged = true;
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        closeController(e.cdevice.which);  // an instance id
        steeringChanged = true;
        break;
      case SDL_CONTROLLERAXISMOTION: {
        if (!controllers_.count(e.caxis.which)) break;
        bool across = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX;
        if (!across && e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) break;
        // The stick leaving the dead zone, or crossing to the other side, is a press: across, a
        // steering one (and a move in the menus); up or down, a move in the menus.
        float push = stickPush(e.caxis.value);
        int side = push < 0 ? -1 : (push > 0 ? 1 : 0);
        int& was = (across ? stickSides_ : stickRows_)[e.caxis.which];
        bool fresh = side != 0 && side != was;
        was = side;
        if (across) steeringChanged = true;
        if (!fresh || !input || input->listening()) break;
        if (across) {
          input->pressKey(side < 0 ? Key::Left : Key::Right);
          ev.menu.push_back(MenuKey::moving(side < 0 ? MenuMove::Left : MenuMove::Right));
        } else {
          ev.menu.push_back(MenuKey::moving(side < 0 ? MenuMove::Up : MenuMove::Down));
        }
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        if (!controllers_.count(e.cbutton.which)) break;
        bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
        int code = kPadBase + e.cbutton.button;
        if (bindings_.has(Action::SteerLeft, code) || bindings_.has(Action::SteerRight, code)) steeringChanged = true;
        if (!down) break;
        if (!input) {
          if (bindings_.has(Action::Pause, code)) ev.pauseKey = true;
          break;
        }
        if (input->listening()) {
          input->hear(code);
          break;
        }
        input->noteAnyPress();
        pressed(code, false, *input, display, ev);
        break;
      }
      default:
        break;
    }
  }
  // Only a change sets the target, so an input script's steering in a live run stands.
  if (input && steeringChanged) updateAxis(*input);
  if (input) input->setControllerPlugged(!controllers_.empty());  // the start prompt names its button
  if (ev.lostFocus && ev.gainedFocus) {
    // Both in one poll: the last word is the window's present state.
    Uint32 f = SDL_GetWindowFlags(window_);
    bool focused = (f & SDL_WINDOW_INPUT_FOCUS) && !(f & SDL_WINDOW_MINIMIZED);
    ev.lostFocus = !focused;
    ev.gainedFocus = focused;
  }
  return ev;
}

void Window::pressed(int code, bool shift, Input& input, Display& display, WindowEvents& ev) {
  if (bindings_.has(Action::FullScreen, code)) toggleFullScreen(display);
  if (bindings_.has(Action::Pause, code)) ev.pauseKey = true;
  if (bindings_.has(Action::SteerLeft, code)) input.pressKey(Key::Left);
  if (bindings_.has(Action::SteerRight, code)) input.pressKey(Key::Right);
  std::optional<Key> start;
  if (bindings_.code(Action::Start, Slot::Key2) == code) start = Key::Return;
  if (bindings_.code(Action::Start, Slot::Key1) == code || bindings_.code(Action::Start, Slot::Pad) == code)
    start = Key::Space;
  auto move = [&](MenuMove m) { ev.menu.push_back(MenuKey::moving(m)); };
  switch (code) {
    case keys::kReturn:
    case keys::kSpace:
    case keys::kPadA:
      // A menu that has the focus takes it; else it is the start key it is bound as, if any.
      ev.menu.push_back(MenuKey::accepting(start));
      return;
    case keys::kEscape:
      ev.menu.push_back(MenuKey::backing(true));
      break;
    case keys::kPadB:
      ev.menu.push_back(MenuKey::backing(false));
      break;
    case keys::kTab:
      move(shift ? MenuMove::Previous : MenuMove::Next);
      break;
    case keys::kUp:
    case keys::kPadUp:
      move(MenuMove::Up);
      break;
    case keys::kDown:
    case keys::kPadDown:
      move(MenuMove::Down);
      break;
    case keys::kLeft:
    case keys::kPadLeft:
      move(MenuMove::Left);
      break;
    case keys::kRight:
    case keys::kPadRight:
      move(MenuMove::Right);
      break;
    default:
      break;
  }
  if (start) input.pressKey(*start);
}

void Window::updateAxis(Input& input) {
  Pushes pushes;
  for (int code : heldSteering_) {
    if (bindings_.has(Action::SteerLeft, code)) pushes.add(-1);
    if (bindings_.has(Action::SteerRight, code)) pushes.add(1);
  }
  auto held = [](SDL_GameController* c, int code) {
    return isPadCode(code) && code - kPadBase < SDL_CONTROLLER_BUTTON_MAX &&
           SDL_GameControllerGetButton(c, static_cast<SDL_GameControllerButton>(code - kPadBase));
  };
  for (auto& [id, c] : controllers_) {
    pushes.add(stickPush(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX)));
    if (held(c, bindings_.code(Action::SteerLeft, Slot::Pad))) pushes.add(-1);
    if (held(c, bindings_.code(Action::SteerRight, Slot::Pad))) pushes.add(1);
  }
  input.setAxisTarget("Horizontal", pushes.result());
}

void Window::holdScreensaver(bool hold) {
  if (hold == !SDL_IsScreenSaverEnabled()) return;
  if (hold) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
  }
}

std::string Window::openUrl(const std::string& url) {
  // SDL starts xdg-open in a process of its own and answers before it knows whether that
  // worked: a missing opener would pass for an opened page.
  if (std::string why = Application::missingOpener(); !why.empty()) return why;
  if (SDL_OpenURL(url.c_str()) != 0) return sdlError("SDL cannot hand it to the desktop");
  return "";
}

void Window::apply(Display& display) {
  bool fullScreenChanged = display.fullScreen() != appliedFullScreen_;
  bool sizeChanged = display.width() != appliedWidth_ || display.height() != appliedHeight_;
  if (!fullScreenChanged && !sizeChanged) return;
  if (fullScreenChanged) SDL_SetWindowFullscreen(window_, display.fullScreen() ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  appliedFullScreen_ = display.fullScreen();
  // The window manager takes its time, or does not do it at all: the real size is watched for a while.
  if (fullScreenChanged) sizeChecks_ = kSizeChecks;
  // Back in a window, the requested size holds exactly, whatever full screen left behind, as far
  // as the desktop has room: a window past its edges would hide the menus there.
  if (!display.fullScreen()) resizeWithinDesktop(display.width(), display.height());
  // Known now rather than at the next poll: this frame's pointer and picture already use it.
  resized(nullptr, display);
}

void Window::realSize(int& width, int& height) const {
  SDL_GetWindowSize(window_, &width, &height);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XWindowAttributes a;
  if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a) && a.width > 0 && a.height > 0) {
    width = a.width;
    height = a.height;
  }
}

void Window::resized(Input* input, Display& display) {
  int w = 0, h = 0;
  realSize(w, h);
  display.setActualSize(w, h);
  appliedWidth_ = display.width();
  appliedHeight_ = display.height();
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN)) {
    windowedWidth_ = appliedWidth_;
    windowedHeight_ = appliedHeight_;
  }
  // The pointer has not moved on the screen, but its height above the window's bottom edge has.
  if (input && mouseSeen_) input->setPointer({static_cast<float>(mouseX_), static_cast<float>(h - mouseY_)});
}

void Window::toggleFullScreen(Display& display) {
  if (display.fullScreen()) {
    display.setResolution(windowedWidth_, windowedHeight_, false);
  } else {
    display.setFullScreen(true);
  }
}

bool Window::roomOnDesktop(int& x, int& y, int& width, int& height) const {
  if (drawsOffScreen(SDL_GetCurrentVideoDriver())) return false;
  SDL_Rect usable{};
  int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
  if (index < 0 || SDL_GetDisplayUsableBounds(index, &usable) != 0 || usable.w < 1 || usable.h < 1) return false;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (!window_ || SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  x = usable.x + left;
  y = usable.y + top;
  width = std::max(usable.w - left - right, 1);
  height = std::max(usable.h - top - bottom, 1);
  return true;
}

void Window::resizeWithinDesktop(int width, int height) {
  int roomX = 0, roomY = 0, roomWidth = 0, roomHeight = 0;
  if (!roomOnDesktop(roomX, roomY, roomWidth, roomHeight)) return SDL_SetWindowSize(window_, width, height);
  width = std::min(width, roomWidth);
  height = std::min(height, roomHeight);
  SDL_SetWindowSize(window_, width, height);
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  int inX = std::clamp(x, roomX, roomX + roomWidth - width), inY = std::clamp(y, roomY, roomY + roomHeight - height);
  if (inX == x && inY == y) return;
  SDL_SetWindowPosition(window_, inX, inY);
  // The pointer stays where it was on the screen: inside the moved window it is elsewhere.
  if (mouseSeen_) {
    mouseX_ += x - inX;
    mouseY_ += y - inY;
  }
}

double Window::refreshRate() const {
  SDL_DisplayMode mode;
  int index = SDL_GetWindowDisplayIndex(window_);
  if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  return 60;
}

double Window::seconds() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void Window::sleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

// The drawable is the window's real inside times the display's pixel ratio (1 on X11).
int Window::drawableWidth() const {
  int w = 0, h = 0, realW = 0, realH = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  SDL_GetWindowSize(window_, &realW, &realH);
  const float ratio = realW > 0 ? static_cast<float>(w) / static_cast<float>(realW) : 1.0f;
  realSize(realW, realH);
  return std::max(static_cast<int>(std::lround(static_cast<float>(realW) * ratio)), 1);
}

int Window::drawableHeight() const {
  int w = 0, h = 0, realW = 0, realH = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  SDL_GetWindowSize(window_, &realW, &realH);
  const float ratio = realH > 0 ? static_cast<float>(h) / static_cast<float>(realH) : 1.0f;
  realSize(realW, realH);
  return std::max(static_cast<int>(std::lround(static_cast<float>(realH) * ratio)), 1);
}

float Window::pixelRatio() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  int sw = 0, sh = 0;
  SDL_GetWindowSize(window_, &sw, &sh);
  return sw > 0 ? static_cast<float>(w) / static_cast<float>(sw) : 1.0f;
}

}  // namespace lumora
