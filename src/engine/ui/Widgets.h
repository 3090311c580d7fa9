#pragma once
// The UI widgets as the game sees them: their state, headless. The window draws them and turns
// pointer events into clicks; the headless runner's input script does the same by name. Events
// reach the game in the frame's per-frame step, as World::post actions.

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

/// A text label.
class Text : public Component {
 public:
  std::string text;     ///< what the label shows
  float fontSize = 24;  ///< pixels at the 720-line reference height
  Vec3 color{1, 1, 1};  ///< red, green, blue, each 0..1

  void loaded() override { scenes_ = text; }
  /// What the screen shows: the scene's own English in the player's language while the label
  /// holds it, else what the game wrote there (which the game has put in that language).
  std::string shown() const;
  static void describe(TypeBuilder<Text>& t);

 private:
  std::string scenes_;  // the words the scene gave the label
};

/// Sets what `label` shows; nothing when there is none, so that a label a scene leaves out
/// never holds up the step that writes it.
inline void setText(const Ref<Text>& label, std::string_view text) {
  if (Text* t = label.get()) t->text = text;
}

class AudioSource;

/// A push button: a click calls its onClick bindings, after playing its clickSound if it has one;
/// pressing and releasing it (touch and hold) call onPress and onRelease.
class Button : public Component {
 public:
  Ref<AudioSource> clickSound;     ///< played at each click; none for a button whose action sounds itself
  std::vector<Binding> onClick;    ///< called when the button is clicked
  std::vector<Binding> onPress;    ///< called when the pointer goes down on it
  std::vector<Binding> onRelease;  ///< called when the pointer comes up after a press
  bool interactable = true;        ///< false: the button ignores the pointer
  bool back = false;               ///< true: Escape and a controller's B press it, to close its screen

  void click();
  void press();
  void release();
  static void describe(TypeBuilder<Button>& t);
};

/// Asks the window's loop to pause after this frame: the on-screen pause button, for a player
/// with a pointer alone. Headless, nothing pauses.
class PauseRequest : public Component {
 public:
  void pause();
  static void describe(TypeBuilder<PauseRequest>& t);
};

/// A field the player types into, on an object with a Button and a Text: a click on the button
/// (bound to `focus`) gives it the keyboard, and its Text shows what it holds, with a caret while
/// it has the keyboard. Typed text (Input::typed) goes into the one shown field that has it.
class TextField : public Component {
 public:
  std::string value;       ///< what the field holds, UTF-8
  int maxCharacters = 20;  ///< characters it takes, >= 1
  bool focused = false;    ///< it has the keyboard

  /// Gives this field the keyboard, taking it from every other field.
  void focus();
  void update() override;
  static void describe(TypeBuilder<TextField>& t);
};

/// A slider from minValue to maxValue; a new value calls onValueChanged with it. It shows its
/// value, or with `showPercent` how far along its range it stands (the left end 0%, the right 100%).
class Slider : public Component {
 public:
  float value = 0;                      ///< current value, minValue..maxValue
  float minValue = 0;                   ///< left end
  float maxValue = 1;                   ///< right end
  bool showPercent = false;             ///< true: shows its place in the range, 0..100%, not its value
  std::vector<Binding> onValueChanged;  ///< called with the new value when it changes

  /// Moves the slider as the player would: clamped, and the bindings hear of a real change.
  void setValue(float v);
  /// Sets the value without telling anyone (code restoring a saved setting).
  void setValueWithoutNotify(float v);
  /// How far along its range the value stands, 0 (minValue) .. 1 (maxValue); 0 for an empty range.
  float share() const;
  static void describe(TypeBuilder<Slider>& t);
};

/// A picture: a picture of a model, else a drawn icon, else a box filled with `color`. On a
/// button it is drawn inside the button, under its label if it has one. An object with an
/// Animator fades its picture in and out with it (the screen-wide cross-fade), over everything.
class Picture : public Component {
 public:
  Vec3 color{1, 1, 1};  ///< red, green, blue 0..1: the fill, or the icon's colour
  float alpha = 1;      ///< 0 (clear) .. 1 (opaque)
  std::string icon;     ///< "" a plain box; "lock", "left", "right", "gift", "openGift", "star"
  std::string model;    ///< a model (assets/models/NAME.json) seen from the front left; "" none

  /// The names `icon` may take, "" first.
  static const std::vector<std::string>& icons();
  static void describe(TypeBuilder<Picture>& t);
};

}  // namespace lumora
