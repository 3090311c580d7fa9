#pragma once
// The sound of the car on the road: the looping clip of the AudioSource on the car's own
// object, its pitch and level rising with the car's speed multiplier so that the ear hears the
// run speed up. While the car waits at the start (multiplier 0) it is silent; once the run has
// begun it plays, from `idlePitch` and `quietVolume` toward `topPitch` and `loudVolume`, halfway
// there at `halfwayMultiplier`. The car is destroyed with its crash, and its sound with it; a
// paused game holds it with the other effects. Car templates carry it beside BasicCar. Track 1:
// EngineSound; track 2: EngineSound2.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class EngineSoundT : public Component {
 public:
  float idlePitch = 0.6f;        ///< playback rate as the run starts, 0.25..4
  float topPitch = 2;            ///< the rate it nears as the speed grows without end, 0.25..4
  float quietVolume = 0.05f;     ///< source volume as the run starts, 0..1
  float loudVolume = 0.15f;      ///< the volume it nears, 0..1
  float halfwayMultiplier = 12;  ///< speed multiplier at which pitch and volume are halfway, > 0

  void update() override;
  static void describe(TypeBuilder<EngineSoundT>& t);

  /// How far from idle to top the sound is at speed multiplier `e`: 0 at rest, 1/2 at
  /// halfwayMultiplier, toward 1 beyond.
  float share(float e) const;
};

using EngineSound = EngineSoundT<Track1>;
using EngineSound2 = EngineSoundT<Track2>;

}  // namespace lumora
