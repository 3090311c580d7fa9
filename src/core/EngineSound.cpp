/*
 * Turns the car's speed multiplier into a single share each frame, blends pitch and volume by that
 * share, and starts or stops the source to match.
 */
#include "core/EngineSound.h"

#include <algorithm>

#include "core/BasicCar.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"

namespace lumora {

template <class Track>
float EngineSoundT<Track>::share(float e) const {
  // The negated test also sends a NaN multiplier to 0.
  if (!(e > 0)) return 0;
  // The floor keeps the divisor above zero. At halfwayMultiplier 12, a multiplier of 4 gives 4 /
  // 16 = 0.25, hence a pitch of 0.6 + 1.4 * 0.25 = 0.95.
  return e / (e + std::max(halfwayMultiplier, 1e-3f));
}

template <class Track>
void EngineSoundT<Track>::update() {
  auto* car = gameObject().template get<BasicCarT<Track>>();
  auto* source = gameObject().template get<AudioSource>();
  if (!car || !source) return;
  if (!(car->extravauhti > 0)) {  // waiting at the start: the run has not begun
    if (source->isPlaying()) source->stop();
    return;
  }
  const float s = share(car->extravauhti);
  source->pitch = idlePitch + (topPitch - idlePitch) * s;
  source->volume = quietVolume + (loudVolume - quietVolume) * s;
  // Called only on a stopped source, once its pitch and volume are set.
  if (!source->isPlaying()) source->play();
}

template <class Track>
void EngineSoundT<Track>::describe(TypeBuilder<EngineSoundT>& t) {
  t.field("idlePitch", &EngineSoundT::idlePitch)
      .field("topPitch", &EngineSoundT::topPitch)
      .field("quietVolume", &EngineSoundT::quietVolume)
      .field("loudVolume", &EngineSoundT::loudVolume)
      .field("halfwayMultiplier", &EngineSoundT::halfwayMultiplier);
}

template class EngineSoundT<Track1>;
template class EngineSoundT<Track2>;

}  // namespace lumora
