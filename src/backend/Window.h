#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context, 1280 × 720 by default,
// resizable, HiDPI-aware. It turns SDL's events into the engine's input through the player's
// Bindings (by default the arrow keys, A and D, and game controllers steer the Horizontal axis,
// Space and Return are keys) and into the menus' keys (MenuKey: Tab, the arrows, Return, Space,
// Escape, and a pad's d-pad, stick, A and B), the pointer in pixels with its origin at the bottom
// left, and applies what the game asks of the Display: the requested size, exactly, in a window,
// or desktop full screen. A size larger than the desktop has room for (its usable part, less the
// window's borders) is capped to it; drawn off screen there is no desktop, and every size is
// drawn whole. F11 (unless rebound) and Alt+Enter switch full screen on and off; off, the window
// comes back at the size it had. After any resize the Display holds the size the window has, and
// the pointer stays where it is on the screen. While the settings listen for a new binding, every
// key and button goes to Input as it is, and does nothing else. SDL turns SIGINT and SIGTERM into
// a quit event. The windowed loop (src/program/Windowed.cpp) owns one; nothing else touches SDL.
//
// Game controllers: every one present when the window opens and every one plugged in later is
// opened; one pulled out is closed. The left stick (past a dead zone) and the d-pad steer along
// with the keys, the strongest push winning; A is Space where no menu takes it, Start pauses like
// P. Each steering control going down (a key, a d-pad button, a stick leaving the dead zone) is
// also a press of the key Left or Right, which starts a run as Space does.

#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/Bindings.h"
#include "engine/input/Input.h"
#include "engine/ui/MenuFocus.h"

struct SDL_Window;
struct _SDL_GameController;  // NOLINT(bugprone-reserved-identifier): SDL's own name for SDL_GameController

namespace lumora {

class Display;

/// The window could not be opened (no display, no OpenGL 3.3): a runtime failure, exit 1.
struct WindowError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// What happened to the window since the last poll, beyond input.
struct WindowEvents {
  bool quit = false;          ///< closed, SIGINT or SIGTERM
  bool pauseKey = false;      ///< the pause key (P unless rebound) or a controller's Start went down
  bool clicked = false;       ///< the pointer's button went down in the window
  std::vector<MenuKey> menu;  ///< arrows, Tab, Return, Space, Escape and their controller buttons
  bool lostFocus = false;     ///< focus lost or minimised
  bool gainedFocus = false;   ///< focus back (and not minimised)
  bool any = false;           ///< any event at all came: what is on screen may be out of date
  std::vector<int> keys;      ///< polled without input (a replay): every key gone down, by scancode
};

class Window {
 public:
  /// Opens the window at the display's requested size (capped to the desktop; the display then
  /// holds the size it has). Throws WindowError. Without game controller support the game goes
  /// on with the keyboard, after one line on `log`.
  Window(Display& display, const std::string& title, std::ostream& log);
  Window(Display& display, const std::string& title);  ///< logs to std::cerr
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  /// Handles every pending event. With `input`, keys, controllers and the pointer go to it, and
  /// F11 and Alt+Enter switch the display's full screen; without it (scripted runs) they are
  /// ignored so the run stays repeatable (controllers are still opened and closed as they come and go).
  WindowEvents poll(Input* input, Display& display);
  /// What the keys and controller buttons do from the next poll on.
  void setBindings(const Bindings& bindings) { bindings_ = bindings; }
  /// How many game controllers are open now.
  int controllers() const { return static_cast<int>(controllers_.size()); }
  /// Opens `url` in the desktop's browser through SDL (which starts xdg-open). Hands over any
  /// address: callers check it first (Application::openUrl does). Returns "" when the opener
  /// was started, else why not (no xdg-open on PATH, SDL's error): an Application::Opener.
  static std::string openUrl(const std::string& url);
  /// Throws WindowError, as the constructor would, when there is no display to open a window
  /// on; opens nothing. Lets a caller fail before it touches anything else.
  static void checkDisplay();
  /// Applies a changed request of the display (size, full screen) to the window; the display
  /// then holds the size the window has (smaller than asked where the desktop has no more room).
  void apply(Display& display);
  void swap();
  /// The drawable size in pixels (HiDPI: may be larger than the window), each at least 1.
  int drawableWidth() const;
  int drawableHeight() const;
  /// Drawable pixels per window pixel (1, or more on HiDPI screens): the pointer is in window pixels.
  float pixelRatio() const;
  /// Whether the swap waits for the display (the swap interval could be set, on a display that
  /// has a refresh to wait for): if not, the loop limits its own frame rate.
  bool vsync() const { return vsync_; }
  /// The display's refresh rate in Hz (60 when it does not say).
  double refreshRate() const;
  /// Holds the screensaver (and the desktop's other power saving) off, or lets it be again; the
  /// windowed loop holds it only while a run is on and not paused. The desktop is told it is
  /// Lumora that holds it. It is let be while the window opens.
  void holdScreensaver(bool hold);
  /// The id the desktop knows the game by: its launcher entry is kAppId.desktop, and the window's
  /// class (X11's WM_CLASS) and Wayland app id are this, so that a dock shows the window as that
  /// entry.
  static constexpr const char* kAppId = "org.lumora.Lumora";
  /// Seconds on SDL's performance counter: the real clock of the windowed loop.
  static double seconds();
  /// Sleeps `seconds` (to the microsecond, not SDL's whole milliseconds); nothing for <= 0.
  static void sleep(double seconds);

 private:
  // SDL's video up, on a display someone can see (or an off-screen one asked for by name).
  static void startVideo();
  void updateAxis(Input& input);
  // One key or controller button going down (not a repeat), by its Bindings code.
  void pressed(int code, bool shift, Input& input, Display& display, WindowEvents& ev);
  void resized(Input* input, Display& display);
  // The window's inside as the X server has it (SDL's own idea elsewhere). After a switch to full
  // screen SDL takes the window to be the desktop's size at once, whether or not the window
  // manager makes it so, and may hear of no change when it does; the picture must follow the
  // real window.
  void realSize(int& width, int& height) const;
  void toggleFullScreen(Display& display);
  // Where on the desktop the window's inside may lie: its usable part less the window's
  // borders. False off screen, where any size is drawn whole, or when SDL cannot say.
  bool roomOnDesktop(int& x, int& y, int& width, int& height) const;
  // Sets the window's size, capped to the desktop, and moves it back onto the desktop if it
  // now reaches past an edge.
  void resizeWithinDesktop(int width, int height);
  void openController(int deviceIndex);
  void closeController(int instanceId);

  ::SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool vsync_ = false;
  int appliedWidth_ = 0, appliedHeight_ = 0;
  bool appliedFullScreen_ = false;
  static constexpr int kSizeChecks = 180;       // polls (about 3 s) that watch the real size after a switch
  int sizeChecks_ = 0;                          // polls left that look at the window's real size
  int windowedWidth_ = 0, windowedHeight_ = 0;  // the last size in a window, for leaving full screen
  bool mouseSeen_ = false;                      // the pointer has been over the window
  int mouseX_ = 0, mouseY_ = 0;                 // its last place, window pixels, top-left origin
  Bindings bindings_ = Bindings::defaults();
  std::set<int> heldSteering_;                       // the steering keys held, by scancode
  bool controllersStarted_ = false;                  // SDL's game controller part is up
  std::map<int, _SDL_GameController*> controllers_;  // by joystick instance id
  std::map<int, int> stickSides_;                    // by instance id: where each left stick last pushed, -1, 0 or 1
  std::map<int, int> stickRows_;                     // by instance id: the same up and down, -1 up, 0 or 1 down
};

}  // namespace lumora
