/*
 * Finds its three objects once in start, then works through them at the crash; a missing level,
 * score or shake ends the handling there, with the car still in place.
 */
#include "track/posahtaa.h"

#include "core/SpeedSettings.h"
#include "effects/shake.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "progress/Score.h"

namespace lumora {

template <class Track>
void posahtaaT<Track>::start() {
  SpeedNumber = find("SpeedNumber");
  Score = find("Score");
  Shake = find("LUMORA");
}

template <class Track>
void posahtaaT<Track>::onTriggerEnter(Collider& other) {
  if (hasExploded) return;
  // Tested before anything is changed, so touching the track leaves the run going.
  if (other.gameObject().name() == "rata(Clone)") return;

  // Track picks the type, so the object must carry its own track's speed level.
  auto* level = SpeedNumber.template get<SpeedSettingsT<Track>>();
  if (!level) return;
  level->playing = false;
  auto* score = Score.template get<ScoreT<Track>>();
  if (!score) return;
  score->playing = false;
  // Both tracks' crash switches the track-1 shake on "LUMORA".
  auto* cameraShake = Shake.template get<shake>();
  if (!cameraShake) return;
  cameraShake->shakeOn = 0;

  if (explosionEffect) world().instantiate(explosionEffect, transform().position(), transform().rotation());
  world().destroy(gameObject());
  hasExploded = true;
}

template <class Track>
void posahtaaT<Track>::describe(TypeBuilder<posahtaaT>& t) {
  t.field("explosionEffect", &posahtaaT::explosionEffect);
}

// The member bodies are in this file, so both tracks are instantiated here for other files to link
// against.
template class posahtaaT<Track1>;
template class posahtaaT<Track2>;

}  // namespace lumora
