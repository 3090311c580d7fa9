#pragma once
// Which keys and controller buttons do what in play: steering, the start of a run, pause and full
// screen, each with two keys and one controller button, as the player sets them in the settings.
// Keys are named by where they sit on the keyboard (USB scancodes, as SDL numbers them: the key
// that reads A on a US keyboard is 4 on every layout) and controller buttons by their place on a
// standard pad, past kPadBase; 0 is no key. The menus keep keys of their own (Escape, Tab, Up and
// Down, and a controller's B and d-pad up and down), which nothing can be bound to.
//
// Saved as one float per binding (savedKey): a missing key, 0, or anything that is no key or
// button of the binding's kind stands for the default, so an erase of the saved progress brings
// the defaults back with everything else.

#include <array>
#include <functional>
#include <string>

namespace lumora {

enum class Action { SteerLeft, SteerRight, Start, Pause, FullScreen };
inline constexpr int actionCount = 5;

/// One of an action's bindings: its first or second key, or its controller button.
enum class Slot { Key1, Key2, Pad };
inline constexpr int slotCount = 3;

/// Controller buttons are numbered from here: kPadBase + the button's standard number (A is 0).
inline constexpr int kPadBase = 1000;

/// Scancodes and buttons the menus and the window use by themselves.
namespace keys {
inline constexpr int kA = 4, kD = 7, kP = 19, kReturn = 40, kEscape = 41, kTab = 43, kSpace = 44, kF11 = 68;
inline constexpr int kRight = 79, kLeft = 80, kDown = 81, kUp = 82, kKeypadEnter = 88;
inline constexpr int kPadA = kPadBase + 0, kPadB = kPadBase + 1, kPadGuide = kPadBase + 5, kPadStart = kPadBase + 6;
inline constexpr int kPadUp = kPadBase + 11, kPadDown = kPadBase + 12, kPadLeft = kPadBase + 13,
                     kPadRight = kPadBase + 14;
}  // namespace keys

/// What the player reads for a key or button ("Space", "←", "F11", "D-pad left"); "" for one
/// this game does not know, which cannot be bound.
std::string inputName(int code);
/// The action's name in the settings ("Steer left").
std::string actionName(Action action);

class Bindings {
 public:
  /// The keys the game has always had: ← or A, → or D, Space or Return, P, F11; the d-pad, A,
  /// Start, and no button for full screen.
  static Bindings defaults();
  /// The bindings saved by `saved` (a reader of the saved progress).
  static Bindings read(const std::function<float(const std::string&)>& saved);
  /// The saved key of one binding ("keySteerLeft", "keySteerLeft2", "padSteerLeft").
  static std::string savedKey(Action action, Slot slot);

  int code(Action action, Slot slot) const { return codes_[index(action)][index(slot)]; }
  /// Whether `code` (a key or a button) is bound to `action`.
  bool has(Action action, int code) const;
  /// Why `code` cannot go to `slot` of `action` ("D already steers right"), or "" when it can:
  /// it is of the slot's kind, known, not one of the menus' own, and bound to nothing else.
  std::string refusal(Action action, Slot slot, int code) const;
  void set(Action action, Slot slot, int code) { codes_[index(action)][index(slot)] = code; }

  /// `words` in the player's language with {key} and {button} the start key and controller
  /// button bound now (the defaults' when one is unbound): the prompts that say how to start a
  /// run stay true when they are rebound.
  std::string renamed(const std::string& words) const;

  friend bool operator==(const Bindings&, const Bindings&) = default;

 private:
  static std::size_t index(Action a) { return static_cast<std::size_t>(a); }
  static std::size_t index(Slot s) { return static_cast<std::size_t>(s); }
  std::array<std::array<int, slotCount>, actionCount> codes_{};  ///< by action, then slot; 0 none
};

/// Whether `code` is a controller button (kPadBase and up) rather than a key.
inline bool isPadCode(int code) { return code >= kPadBase; }
/// Whether the menus keep `code` for themselves.
bool isMenuCode(int code);

}  // namespace lumora
