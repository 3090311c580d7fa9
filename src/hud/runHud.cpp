/*
 * Adjusts the screen each frame to whether a run is under way: it fades the menu controls, swells
 * the score label on a jump in points and shows or hides the start prompt. update() reads the
 * playing flag once and hands it to the helpers. The fade continues from the opacity each control
 * has now, while the pulse is worked out from a size and a score that start() stores.
 */
#include "hud/runHud.h"

#include <algorithm>

#include "core/SpeedSettings.h"
#include "effects/Motion.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"
#include "engine/ui/BoundKeys.h"
#include "engine/ui/UiRect.h"
#include "progress/Score.h"

namespace lumora {

template <class Track>
void runHudT<Track>::start() {
  speedNumber_ = find("SpeedNumber");
  score_ = find("Score");
  // The resting size is kept because the pulse overwrites fontSize every frame; scaling the
  // current size instead would compound.
  if (const Text* label = scoreLabel.get()) labelSize_ = label->fontSize;
  // Starting from the present score keeps points already there from setting off a pulse on the
  // first frame.
  if (const auto* score = score_.template get<ScoreT<Track>>()) lastPoints_ = score->pisteet;
}

template <class Track>
void runHudT<Track>::update() {
  const auto* speed = speedNumber_.template get<SpeedSettingsT<Track>>();
  const bool playing = speed && speed->playing;
  const float dt = world().time().deltaTime;
  dimControls(playing, dt);
  pulseScore(dt);
  if (Text* prompt = startPrompt.get()) {
    const bool wanted = promptWanted(playing);
    // Written again each frame while wanted, so a controller plugged in or out changes the words
    // at once.
    if (wanted) prompt->text = boundWords(world(), world().input().controllerPlugged() ? promptController : promptKeys);
    if (prompt->gameObject().shown() != wanted) prompt->gameObject().setActive(wanted);
  }
}

template <class Track>
bool runHudT<Track>::promptWanted(bool playing) const {
  if (playing) return false;
  if (const GameObject* card = resultCard.get(); card && card->shown()) return false;
  // As the run's start asks: a car standing ready (one that crashed this frame stands no more)
  // and no menu screen open.
  const GameObject* car = world().find("auto(Clone)").get();
  if (!car || car->destroyed()) return false;
  const auto* speed = speedNumber_.template get<SpeedSettingsT<Track>>();
  // With no speed settings to ask, no menu counts as open.
  return !speed || !speed->menuOpen();
}

template <class Track>
void runHudT<Track>::dimControls(bool playing, float dt) {
  const float target = playing ? std::clamp(dimmedOpacity, 0.0f, 1.0f) : 1.0f;
  // The step is sized for the full span from 0 to 1, so going from 1 to 0.25 in 0.35 s per span
  // takes about 0.26 s. The floor avoids dividing by zero.
  const float step = dt / std::max(fadeSeconds, 1e-3f);
  for (const ObjectRef& control : menuControls) {
    GameObject* o = control.get();
    UiRect* rect = o ? o->get<UiRect>() : nullptr;
    if (!rect) continue;
    // min and max stop the last step at the target, so the opacity never swings around it.
    rect->opacity =
        rect->opacity < target ? std::min(target, rect->opacity + step) : std::max(target, rect->opacity - step);
  }
}

template <class Track>
void runHudT<Track>::pulseScore(float dt) {
  Text* label = scoreLabel.get();
  const auto* score = score_.template get<ScoreT<Track>>();
  if (!label || !score) return;
  // A fixed step adds one point; a pickup adds a hundred at once.
  if (score->pisteet - lastPoints_ >= 100) pulseLeft_ = pulseSeconds;
  // A score that falls, as on a reset, gives a negative difference and starts no pulse.
  lastPoints_ = score->pisteet;
  pulseLeft_ = std::max(0.0f, pulseLeft_ - dt);
  const float share = pulseSeconds > 0 ? pulseLeft_ / pulseSeconds : 0;
  const float growth = reducedMotion(world()) ? pulseGrowth * calmPulse : pulseGrowth;
  // The swelling shrinks evenly to nothing: with a growth of 0.4 and half the pulse left, the
  // label is 1.2 times its resting size.
  label->fontSize = labelSize_ * (1 + growth * share);
}

template <class Track>
void runHudT<Track>::describe(TypeBuilder<runHudT>& t) {
  t.field("menuControls", &runHudT::menuControls)
      .field("startPrompt", &runHudT::startPrompt)
      .field("promptKeys", &runHudT::promptKeys)
      .field("promptController", &runHudT::promptController)
      .field("resultCard", &runHudT::resultCard)
      .field("scoreLabel", &runHudT::scoreLabel)
      .field("dimmedOpacity", &runHudT::dimmedOpacity)
      .range(0, 1)
      .field("fadeSeconds", &runHudT::fadeSeconds)
      .range(1e-3)
      .field("pulseSeconds", &runHudT::pulseSeconds)
      .range(1e-3)
      .field("pulseGrowth", &runHudT::pulseGrowth)
      .range(0, 4)
      .field("calmPulse", &runHudT::calmPulse)
      .range(0, 1);
}

template class runHudT<Track1>;
template class runHudT<Track2>;

}  // namespace lumora
