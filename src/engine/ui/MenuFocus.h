#pragma once
// The menus without a pointer: which button the keyboard or a controller is on, how the arrows,
// Tab and a d-pad move it, and what Return, Space or A and Escape or B press. Headless, so the
// window's loop and tests drive the same thing; presses go to the world as the pointer's clicks
// do (World::post, an outside call that a recorded run keeps), so a replay needs no focus.
//
// The screen on top is the newest shown panel (a laid-out object that is no widget itself, only
// the frame of its parts), or the main screen when none is open. Each screen keeps its own focus:
// a panel's starts on its first button in reading order (a question's on its way back) and comes
// back as it was when the panel over it closes. The main screen shows no focus until Tab or
// Up/Down asks for one, so that Return and Space start a run there as they always have; its
// steering keys keep steering.

#include <optional>
#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/Handle.h"
#include "engine/scene/Ref.h"

namespace lumora {

class GameObject;
class World;

/// Calls the object's `type` operation in the next per-frame step, as an outside call (which a
/// recorded run keeps): how the pointer and the focus keys press things. The step before it may
/// have hidden or destroyed the object: a press on a widget that is gone by then does nothing.
void postOutsideCall(World& world, ObjectRef ref, const char* type, const char* operation,
                     std::optional<float> argument = std::nullopt);

/// Where a focus key asks the focus to go.
enum class MenuMove { Up, Down, Left, Right, Next, Previous };

/// A key of the menus, as the window saw it go down.
struct MenuKey {
  enum class Kind { Move, Accept, Back };
  Kind kind = Kind::Accept;
  MenuMove move = MenuMove::Next;  ///< Move: where to
  /// Accept: the start key this press is too (Space or Return), pressed when no menu takes it.
  std::optional<Key> start;
  bool pauses = false;  ///< Back: Escape, which pauses when no screen is open to close (B does not)

  static MenuKey moving(MenuMove m) { return {Kind::Move, m, std::nullopt, false}; }
  static MenuKey accepting(std::optional<Key> startKey) { return {Kind::Accept, MenuMove::Next, startKey, false}; }
  static MenuKey backing(bool pausing) { return {Kind::Back, MenuMove::Next, std::nullopt, pausing}; }
};

class MenuFocus {
 public:
  /// The newest shown panel, which the pointer and the focus keep to; nullptr when none is open.
  static GameObject* topPanel(const World& world);
  /// Whether `o` is `panel` or lies inside it.
  static bool isPartOf(const GameObject* o, const GameObject* panel);
  /// The back button (Button::back) of the panel on top, shown and pressable; nullptr when there
  /// is none, or no panel is open.
  static GameObject* backButton(const World& world);

  /// The object that has the focus now, nullptr when none shows. Follows the screens first: a
  /// panel newly on top takes its first button, a closed one hands back the focus under it.
  GameObject* focused(const World& world);
  /// Moves the focus. On the main screen Left and Right leave it where it is (they steer), and
  /// the first move only shows it. A focused slider takes Left and Right itself, a step of its
  /// range at a time. Returns whether the keys were the menus' own (false: left to the game).
  bool move(World& world, MenuMove move);
  /// Presses the focused button (a click) or nothing: false when no focus shows.
  bool accept(World& world);
  /// Presses the back button of the panel on top; false when there is none.
  bool back(World& world);
  /// One key of the menus, as the windowed loop hands them on in the order pressed. Escape
  /// closes the screen on top, and pauses only when none is open; while paused it plays on.
  /// Return, Space and A press the focused button, and are the start keys they are bound as
  /// where nothing has the focus. Nothing but Escape works while paused.
  void press(World& world, const MenuKey& key, bool& paused);

  static constexpr float kSliderStep = 0.05f;  ///< share of a slider's range one Left or Right moves it

 private:
  struct Level {
    ObjectRef panel;  ///< none: the main screen
    ObjectRef focus;  ///< none: no focus shown
  };
  /// Brings the levels in step with the panels shown now, and returns the one on top.
  Level& sync(const World& world);
  /// Where a panel's focus starts.
  static ObjectRef firstOf(const World& world, const GameObject* panel);
  /// The buttons and sliders that can take the focus on `panel` (nullptr: the main screen), in
  /// reading order.
  static std::vector<GameObject*> targets(const World& world, const GameObject* panel);

  std::vector<Level> levels_;  ///< the main screen first, then each panel over it
};

}  // namespace lumora
