/*
 * Collects key, button and axis input between frames and gives the game key and button state that
 * holds still while a frame runs. Calls such as pressKey and setButton write pending state;
 * beginFrame moves it into what is read and steps the axes, and endFrame clears the one-frame
 * signals. Fixed steps run between those two and have their own copy of a key press, since a frame
 * may hold none or several. The begin and end calls throw std::logic_error when made out of order.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace lumora {

namespace {

// In the order of Key's values, since a cast turns a position into a Key and back.
constexpr std::array<std::string_view, keyCount> keyNames{"Space", "Return", "Left", "Right"};

/// `from` moved toward `to` by at most `step`.
float moveToward(float from, float to, float step) {
  // A gap within a hair of the step counts as closed, so a ramp made of whole frames
  // (say 20 frames of 1/60 s at 3 units/s) lands exactly on its target rather than one
  // float rounding short of it, which would leave a "full" axis reading 0.99999994.
  constexpr float landing = 1e-5f;
  float gap = to - from;
  // Returning `to` itself also stops an overshoot: from 0.98 toward 1 with a step of 0.05 gives 1,
  // not 1.03.
  if (std::fabs(gap) <= step + landing) return to;
  return from + std::copysign(step, gap);
}

}  // namespace

std::string_view keyName(Key key) {
  auto i = static_cast<std::size_t>(key);
  // The cast makes a negative value huge, so this one comparison refuses both ends.
  if (i >= keyNames.size()) throw std::invalid_argument("keyName: not a key");
  return keyNames[i];
}

std::optional<Key> keyFromName(std::string_view name) {
  for (std::size_t i = 0; i < keyNames.size(); ++i)
    if (keyNames[i] == name) return static_cast<Key>(i);
  return std::nullopt;
}

bool Input::isAxis(std::string_view name) {
  return std::find(axisNames_.begin(), axisNames_.end(), name) != axisNames_.end();
}

Input::AxisState& Input::axisState(std::string_view name) {
  return const_cast<AxisState&>(std::as_const(*this).axisState(name));
}

const Input::AxisState& Input::axisState(std::string_view name) const {
  auto it = std::find(axisNames_.begin(), axisNames_.end(), name);
  if (it == axisNames_.end()) {
    std::string known;
    for (auto n : axisNames_) known += (known.empty() ? "" : ", ") + std::string(n);
    throw std::invalid_argument("unknown input axis '" + std::string(name) + "' (known axes: " + known + ")");
  }
  // axisNames_ and axes_ run in parallel: a name's position is also that of its state.
  return axes_[static_cast<std::size_t>(it - axisNames_.begin())];
}

int Input::keyIndex(Key key) {
  int i = static_cast<int>(key);
  if (i < 0 || i >= keyCount) throw std::invalid_argument("input: not a key: " + std::to_string(i));
  return i;
}

int Input::buttonIndex(int index) {
  if (index < 0 || index >= buttonCount)
    throw std::invalid_argument("pointer button " + std::to_string(index) + " does not exist (buttons are 0 and 1)");
  return index;
}

float Input::axis(std::string_view name) const { return axisState(name).value; }

void Input::setAxisTarget(std::string_view name, float target) {
  AxisState& a = axisState(name);
  // A NaN target would turn the axis value into NaN for good; it is always a caller bug.
  if (std::isnan(target)) throw std::invalid_argument("axis '" + std::string(name) + "': target is not a number");
  a.target = std::clamp(target, -1.0f, 1.0f);
}

void Input::setAxisSettings(std::string_view name, const AxisSettings& settings) {
  AxisState& a = axisState(name);
  auto valid = [](float rate) { return std::isfinite(rate) && rate >= 0; };
  // Both rates are checked before anything is stored, so a refused call leaves the old settings.
  // An infinite rate times a dt of 0 would be NaN and spoil the axis value.
  if (!valid(settings.sensitivity) || !valid(settings.gravity))
    throw std::invalid_argument("axis '" + std::string(name) + "': sensitivity and gravity must be finite and >= 0");
  a.settings = settings;
}

bool Input::keyDown(Key key) const {
  const KeyState& k = keys_[static_cast<std::size_t>(keyIndex(key))];
  // Starting or ending a fixed step does not clear fixedDown, so two steps in one frame both see
  // the press.
  return inFixedStep_ ? k.fixedDown : k.frameDown;
}

void Input::pressKey(Key key) {
  keys_[static_cast<std::size_t>(keyIndex(key))].pending = true;
  pendingAny_ = true;
}

bool Input::button(int index) const { return buttons_[static_cast<std::size_t>(buttonIndex(index))].held; }
bool Input::buttonDown(int index) const { return buttons_[static_cast<std::size_t>(buttonIndex(index))].down; }
bool Input::buttonUp(int index) const { return buttons_[static_cast<std::size_t>(buttonIndex(index))].up; }

void Input::setButton(int index, bool down) {
  ButtonState& b = buttons_[static_cast<std::size_t>(buttonIndex(index))];
  // Only a change counts, so repeated reports of a held button give no second press. A press and
  // release between two frames leaves both edges set, with held false.
  if (down && !b.pendingHeld) b.pendingDown = pendingAny_ = true;
  if (!down && b.pendingHeld) b.pendingUp = true;
  b.pendingHeld = down;
}

Input::Pending Input::pending() const {
  Pending p;
  for (std::size_t i = 0; i < keys_.size(); ++i) p.keys[i] = keys_[i].pending;
  p.horizontalTarget = axes_[0].target;
  p.pointer = pointer_;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    p.held[i] = buttons_[i].pendingHeld;
    p.down[i] = buttons_[i].pendingDown;
    p.up[i] = buttons_[i].pendingUp;
  }
  return p;
}

void Input::setPending(const Pending& p) {
  // A run played back puts away what a press put away when it was played (the first launch's how-to).
  pendingAny_ = std::ranges::any_of(p.keys, [](bool k) { return k; }) || p.down[0] || p.down[1];
  for (std::size_t i = 0; i < keys_.size(); ++i) keys_[i].pending = p.keys[i];
  // Goes through setAxisTarget so that a restored value gets the same NaN check and clamping as a
  // live one.
  setAxisTarget(axisNames_[0], p.horizontalTarget);
  pointer_ = p.pointer;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i].pendingHeld = p.held[i];
    buttons_[i].pendingDown = p.down[i];
    buttons_[i].pendingUp = p.up[i];
  }
}

Input::Carry Input::carry() const {
  Carry c;
  c.horizontal = axes_[0].value;
  // After endFrame, fixedDown is still set only for a press that no fixed step could read yet.
  for (std::size_t i = 0; i < keys_.size(); ++i) c.unseen[i] = keys_[i].fixedDown;
  return c;
}

void Input::setCarry(const Carry& c) {
  axes_[0].value = c.horizontal;
  for (std::size_t i = 0; i < keys_.size(); ++i) keys_[i].fixedDown = c.unseen[i];
}

void Input::beginFrame(float dt) {
  if (inFrame_) throw std::logic_error("Input::beginFrame: the previous frame was not ended");
  if (!std::isfinite(dt) || dt < 0)
    throw std::invalid_argument("Input::beginFrame: dt must be finite and >= 0, got " + std::to_string(dt));
  inFrame_ = true;
  fixedStepsThisFrame_ = 0;
  frameTyped_ = std::exchange(pendingTyped_, {});
  textWanted_ = false;

  for (KeyState& k : keys_) {
    k.frameDown = k.pending;
    // The "or" keeps a press from an earlier frame that had no fixed step; plain assignment would
    // lose it.
    k.fixedDown = k.fixedDown || k.pending;
    k.pending = false;
  }
  heard_ = std::move(pendingHeard_);
  pendingHeard_.clear();
  anyPressed_ = std::exchange(pendingAny_, false);
  for (ButtonState& b : buttons_) {
    b.held = b.pendingHeld;
    b.down = b.pendingDown;
    b.up = b.pendingUp;
    // pendingHeld stays, because a button remains down until setButton reports its release.
    b.pendingDown = b.pendingUp = false;
  }
  for (AxisState& a : axes_) {
    const AxisSettings& s = a.settings;
    if (a.target == 0) {
      a.value = moveToward(a.value, 0, s.gravity * dt);
      continue;
    }
    // With snap, turning round starts from 0: at 0.6 with target -1 and a step of 0.05, this frame
    // ends at -0.05 instead of 0.55.
    if (s.snap && a.value != 0 && (a.value > 0) != (a.target > 0)) a.value = 0;
    a.value = moveToward(a.value, a.target, s.sensitivity * dt);
  }
}

void Input::beginFixedStep() {
  if (!inFrame_ || inFixedStep_)
    throw std::logic_error("Input::beginFixedStep: must follow beginFrame or endFixedStep");
  inFixedStep_ = true;
  ++fixedStepsThisFrame_;
}

void Input::endFixedStep() {
  if (!inFixedStep_) throw std::logic_error("Input::endFixedStep: no fixed step is running");
  inFixedStep_ = false;
}

void Input::endFrame() {
  if (!inFrame_ || inFixedStep_)
    throw std::logic_error("Input::endFrame: must follow beginFrame, outside a fixed step");
  for (KeyState& k : keys_) {
    // A frame without fixed steps keeps the press for a later frame that has one; after any step
    // has run, it is spent.
    if (fixedStepsThisFrame_ > 0) k.fixedDown = false;
    k.frameDown = false;
  }
  frameTyped_.clear();
  for (ButtonState& b : buttons_) b.down = b.up = false;
  heard_.clear();
  anyPressed_ = false;
  inFrame_ = false;
}

}  // namespace lumora
