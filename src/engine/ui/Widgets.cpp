/*
 * Holds the behaviour behind the widgets: clicks and value changes fire bindings, and typed text
 * goes into the field that has the keyboard. Handler lists are copied before they are called, so a
 * handler may edit its own. A button that is not interactable drops the call before any sound or
 * binding.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/text/Translate.h"
#include "engine/text/Utf8.h"

namespace lumora {

// Compared by content, so writing the scene's own words back brings the translation back too.
std::string Text::shown() const { return !text.empty() && text == scenes_ ? tr(text.c_str()) : text; }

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

void TextField::focus() {
  // This loop may clear the field itself, so its own flag is set afterwards.
  for (TextField* other : world().components<TextField>()) other->focused = false;
  focused = true;
}

namespace {

// Counts all but UTF-8 continuation bytes (10xxxxxx), so "é", C3 A9, is one character.
std::size_t characters(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

/// `s` without its last character (all of its bytes).
void dropLast(std::string& s) {
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  // The lead byte goes last: from "aé" the loop takes A9 and this takes C3, leaving "a".
  if (!s.empty()) s.pop_back();
}

}  // namespace

void TextField::update() {
  if (focused) {
    Input& input = world().input();
    input.wantText();
    const std::string& typed = input.typed();
    for (std::size_t i = 0; i < typed.size();) {
      std::optional<Utf8Char> c = decodeUtf8(typed, i);
      if (!c) {
        ++i;  // not text: left out
        continue;
      }
      // Keys apply in the order typed, and a full field drops characters but still takes
      // backspace: with a limit of 3, "abc" and then d, backspace, e gives "abe".
      if (c->code == '\b') {
        dropLast(value);
      } else if (c->code >= 0x20 && c->code != 0x7F && static_cast<int>(characters(value)) < maxCharacters) {
        value.append(typed, i, c->length);
      }
      i += c->length;
    }
  }
  // The caret goes into the label only, never into value.
  if (Text* label = gameObject().get<Text>()) label->text = focused ? value + "|" : value;
}

void TextField::describe(TypeBuilder<TextField>& t) {
  t.field("value", &TextField::value)
      .field("maxCharacters", &TextField::maxCharacters)
      .range(1, 1000)
      .field("focused", &TextField::focused)
      .operation("focus", &TextField::focus);
}

void Slider::setValue(float v) {
  // std::clamp needs its bounds in order, so min and max let a slider run backwards, say from 10
  // to 0.
  float clamped = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  // Stopping here keeps a binding that sets the same value again from calling itself forever.
  if (clamped == value) return;
  value = clamped;
  auto copy = onValueChanged;
  // Reads the member at each call: if a binding moves the slider, the later ones get the newer
  // value.
  for (const Binding& b : copy) b.fire(value);
}

void Slider::setValueWithoutNotify(float v) {
  value = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
}

float Slider::share() const {
  // An empty range would divide by zero below. A backward one works: 4 on a slider from 10 to 0
  // gives -6 / -10 = 0.6.
  if (!(maxValue != minValue)) return 0;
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
