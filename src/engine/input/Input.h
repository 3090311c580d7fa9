#pragma once
// The engine's input state: named axes, keys, and the pointer with its two buttons.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vec3.h"

namespace lumora {

/// Keys the game reads; keyCount must follow the last one. Left and Right go down when a
/// steering control to that side does (an arrow key, A or D, a controller's d-pad, its stick
/// pushed past the dead zone): a press, for starting a run. Steering itself is the Horizontal
/// axis, which they do not move.
enum class Key { Space, Return, Left, Right };
inline constexpr int keyCount = 4;

/// The key's name as scripts and messages write it ("Space", "Return", "Left", "Right").
std::string_view keyName(Key key);
/// The key a name stands for, or nothing when no key has that exact name.
std::optional<Key> keyFromName(std::string_view name);

/// How one axis ramps toward its target. The defaults are those of a keyboard steering axis.
struct AxisSettings {
  float sensitivity = 3;  ///< units per second toward a non-zero target, >= 0
  float gravity = 3;      ///< units per second back toward 0 when the target is 0, >= 0
  bool snap = true;       ///< on reversal (target sign opposite to the value's), jump to 0 first
};

/// Input is the engine's single input facility. The engine writes it (the headless input
/// script, or the window's events) and the game's components read it. It is
/// driven entirely by the world's frame loop, never by a wall clock, so a run replays
/// exactly. The loop brackets each frame:
///
///     beginFrame(dt);                            // this frame's presses become visible, axes ramp
///     for each fixed step: beginFixedStep(); ...; endFixedStep();
///     ... per-frame update ...
///     endFrame();                                // presses seen by a fixed step are consumed
///
/// Engine writes (pressKey, setButton, setAxisTarget) made between frames are inputs for the
/// frame about to run and show at its beginFrame; setPointer shows at once.
///
/// keyDown answers differently by phase, so that neither kind of game code loses a press or
/// sees it in two different frames. Inside a fixed step it is true in every fixed step of
/// the frame of the press; when that frame runs no fixed step, the press waits for the next
/// frame that does. Anywhere else in the frame (the update) it is true only in the frame of
/// the press. Pointer button edges follow the per-frame rule in every phase.
class Input {
 public:
  // ---- game side ----

  /// Current value of a named axis, -1..1. Throws std::invalid_argument for an unknown name.
  float axis(std::string_view name) const;
  /// Whether the key went down, as seen by the current phase (see the class comment).
  bool keyDown(Key key) const;
  /// Pointer position in screen pixels, origin bottom-left, as the engine last set it.
  Vec2 pointerPosition() const { return pointer_; }
  /// Whether pointer button 0 or 1 is held this frame. Other indices throw std::invalid_argument.
  bool button(int index) const;
  /// Whether pointer button 0 or 1 went down this frame.
  bool buttonDown(int index) const;
  /// Whether pointer button 0 or 1 went up this frame.
  bool buttonUp(int index) const;
  /// Whether anything at all went down this frame: a key (any key of the keyboard, not only
  /// those above), a controller's button, a pointer button (per-frame rule).
  bool anyPressed() const { return anyPressed_; }
  /// Asks the window for every key and controller button pressed, as they are (Bindings codes),
  /// in place of what they do: the settings listening for a new binding.
  void setListening(bool listening) { listening_ = listening; }
  bool listening() const { return listening_; }
  /// The keys and buttons heard this frame while listening, in order (per-frame rule).
  const std::vector<int>& heard() const { return heard_; }

  /// The text typed for this frame (UTF-8; each Backspace a '\b'), seen by the frame's update.
  /// Typed text only ever fills a text field (a name, an address): it is not part of Pending, so
  /// a recorded run holds none of it.
  const std::string& typed() const { return frameTyped_; }
  /// A text field has the keyboard this frame: the window hands it typed text, and letters,
  /// Space and P no longer steer, start or pause. Cleared at each beginFrame.
  void wantText() { textWanted_ = true; }
  bool textWanted() const { return textWanted_; }

  // ---- engine side ----

  /// Text typed for the frame about to run (a Backspace as '\b').
  void typeText(std::string_view utf8) { pendingTyped_ += utf8; }

  /// Whether `name` is an axis this facility knows ("Horizontal").
  static bool isAxis(std::string_view name);
  /// The target the axis ramps toward from the next beginFrame, clamped to -1..1.
  /// Throws std::invalid_argument for an unknown name or a NaN target.
  void setAxisTarget(std::string_view name, float target);
  /// Replaces how an axis ramps. Throws std::invalid_argument for an unknown name or a
  /// negative or non-finite rate.
  void setAxisSettings(std::string_view name, const AxisSettings& settings);
  /// A key press for the frame about to run. Several presses before one frame count as one.
  void pressKey(Key key);
  void setPointer(Vec2 position) { pointer_ = position; }
  /// A key or button heard while listening, for the frame about to run.
  void hear(int code) { pendingHeard_.push_back(code); }
  /// Some key or button went down for the frame about to run (pressKey and setButton say so too).
  void noteAnyPress() { pendingAny_ = true; }
  /// Whether a game controller is plugged in (the window says so; headless, none is).
  bool controllerPlugged() const { return controllerPlugged_; }
  void setControllerPlugged(bool plugged) { controllerPlugged_ = plugged; }
  /// A button change for the frame about to run. A press and release before the same frame
  /// shows as both buttonDown and buttonUp in it, so a quick click is never lost.
  void setButton(int index, bool down);

  /// What the engine has written for the frame about to run: the presses and button changes not
  /// yet shown, the axis targets and the pointer. A recorded run keeps it for each frame and
  /// puts it back before that frame when the run is played again, so the game sees the same.
  struct Pending {
    std::array<bool, keyCount> keys{};         ///< pressed since the last beginFrame, indexed by Key
    float horizontalTarget = 0;                ///< the Horizontal axis's target, -1..1
    Vec2 pointer;                              ///< screen pixels, origin bottom-left
    std::array<bool, 2> held{}, down{}, up{};  ///< per pointer button: held, went down, went up
    bool operator==(const Pending&) const = default;
  };
  Pending pending() const;
  /// Replaces what is pending with `p` (a target outside -1..1 is clamped).
  void setPending(const Pending& p);

  /// What input carries from one frame into the next besides what is written for it: where the
  /// Horizontal axis has ramped to, and the presses no fixed step has seen yet. Between frames.
  struct Carry {
    float horizontal = 0;                 ///< the axis's value, -1..1
    std::array<bool, keyCount> unseen{};  ///< pressed, not yet seen by a fixed step
    bool operator==(const Carry&) const = default;
  };
  Carry carry() const;
  void setCarry(const Carry& c);

  // ---- frame loop (the world calls these; out-of-order calls throw std::logic_error) ----

  /// Starts a frame of `dt` seconds (finite, >= 0): shows the presses made since the last
  /// frame and ramps the axes by dt.
  void beginFrame(float dt);
  void beginFixedStep();
  void endFixedStep();
  /// Ends the frame. Presses seen by at least one fixed step are used up; when the frame
  /// ran none they carry to the next frame's fixed steps (but not to its update).
  void endFrame();

 private:
  struct AxisState {
    AxisSettings settings;
    float value = 0;   ///< current value, -1..1
    float target = 0;  ///< value being ramped toward, -1..1
  };
  struct KeyState {
    bool pending = false;    ///< pressed since the last beginFrame
    bool frameDown = false;  ///< pressed for this frame: what the update sees
    bool fixedDown = false;  ///< pressed and not yet seen by any fixed step
  };
  struct ButtonState {
    bool pendingHeld = false;  ///< held as of the engine's last setButton
    bool pendingDown = false;  ///< went down since the last beginFrame
    bool pendingUp = false;    ///< went up since the last beginFrame
    bool held = false;         ///< held during this frame
    bool down = false;         ///< went down for this frame
    bool up = false;           ///< went up for this frame
  };
  static constexpr int buttonCount = 2;
  static constexpr std::array<std::string_view, 1> axisNames_{"Horizontal"};

  AxisState& axisState(std::string_view name);
  const AxisState& axisState(std::string_view name) const;
  static int keyIndex(Key key);
  static int buttonIndex(int index);

  std::array<AxisState, axisNames_.size()> axes_;  ///< one per name in axisNames_, same order
  std::array<KeyState, keyCount> keys_;            ///< indexed by Key
  std::array<ButtonState, buttonCount> buttons_;   ///< indexed by button number, 0..1
  Vec2 pointer_;                                   ///< screen pixels, origin bottom-left
  bool controllerPlugged_ = false;                 ///< a game controller is plugged in
  bool listening_ = false;                         ///< the window hands on keys as they are
  std::vector<int> pendingHeard_, heard_;          ///< heard since the last beginFrame; in this frame
  bool pendingAny_ = false, anyPressed_ = false;   ///< anything went down since the last beginFrame; in this frame
  std::string pendingTyped_;                       ///< typed since the last beginFrame
  std::string frameTyped_;                         ///< typed for this frame
  bool textWanted_ = false;                        ///< a text field has the keyboard
  bool inFrame_ = false;                           ///< between beginFrame and endFrame
  bool inFixedStep_ = false;                       ///< between beginFixedStep and endFixedStep
  int fixedStepsThisFrame_ = 0;                    ///< fixed steps begun since beginFrame, >= 0
};

}  // namespace lumora
