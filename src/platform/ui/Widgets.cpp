/*
 * Holds the behaviour behind the on-screen controls and registers their fields and operations by
 * name. Button methods check interactable and then run a list of bindings, while a slider clamps
 * its value and hands it to its bindings when it has changed.
 */
#include "platform/ui/Widgets.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace lumora {

void Text::describe(TypeBuilder<Text>& t) {
  t.field("text", &Text::text).field("fontSize", &Text::fontSize).range(0, 1000).field("color", &Text::color);
}

namespace {
void fireAll(const std::vector<Binding>& bindings) {
  auto copy = bindings;  // a handler may change the list it was called from
  for (const Binding& b : copy) b.fire();
}
}  // namespace

void Button::click() {
  if (!interactable) return;
  if (AudioSource* sound = clickSound.get()) sound->play();
  fireAll(onClick);
}
void Button::press() {
  if (interactable) fireAll(onPress);
}
void Button::release() {
  if (interactable) fireAll(onRelease);
}

void Button::describe(TypeBuilder<Button>& t) {
  t.field("clickSound", &Button::clickSound)
      .field("onClick", &Button::onClick)
      .field("onPress", &Button::onPress)
      .field("onRelease", &Button::onRelease)
      .field("interactable", &Button::interactable)
      .field("back", &Button::back)
      .operation("click", &Button::click)
      .operation("press", &Button::press)
      .operation("release", &Button::release);
}

void PauseRequest::pause() { world().application().requestPause(); }
void PauseRequest::describe(TypeBuilder<PauseRequest>& t) { t.operation("pause", &PauseRequest::pause); }

void Slider::setValue(float v) {
  // std::clamp needs its lower bound first, so the ends are sorted; a slider may run from 10 down
  // to 0.
  float clamped = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  // An unchanged value fires nothing, which also ends the loop when a handler sets the same value
  // again.
  if (clamped == value) return;
  value = clamped;
  auto copy = onValueChanged;
  // Reads the member afresh for each binding, so after a handler moves the slider the later ones
  // get the new value.
  for (const Binding& b : copy) b.fire(value);
}

void Slider::setValueWithoutNotify(float v) {
  value = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
}

float Slider::share() const {
  // Equal ends would divide by zero.
  if (!(maxValue != minValue)) return 0;
  // Reversed ends work too: from 10 to 0, value 7.5 gives -2.5 / -10 = 0.25. The clamp covers a
  // value field set directly, outside the range.
  return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::describe(TypeBuilder<Slider>& t) {
  t.field("value", &Slider::value)
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("showPercent", &Slider::showPercent)
      .field("onValueChanged", &Slider::onValueChanged)
      .operation("setValue", &Slider::setValue);
}

const std::vector<std::string>& Picture::icons() {
  static const std::vector<std::string> names{"", "lock", "left", "right", "gift", "openGift", "star"};
  return names;
}

void Picture::describe(TypeBuilder<Picture>& t) {
  t.field("color", &Picture::color)
      .field("alpha", &Picture::alpha)
      .field("icon", &Picture::icon)
      .field("model", &Picture::model);
}

}  // namespace lumora
