#pragma once
// The crash: on the root of every car template, its trigger volume the car's contact volume.
// The first contact with anything not named "rata(Clone)" (the track) ends the run: the speed
// level's and the score's `playing` are cleared, the camera shake is switched off, a copy of
// `explosionEffect` is left where the car was, and the car is destroyed. Later contacts are
// ignored. The physics step calls onTriggerEnter. Track 1: posahtaa; track 2: posahtaa2.

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Registry.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class posahtaaT : public Component {
 public:
  TemplateRef explosionEffect;  ///< the explosion left behind at the crash; none: no explosion

  void start() override;
  void onTriggerEnter(Collider& other) override;
  static void describe(TypeBuilder<posahtaaT>& t);

 private:
  ObjectRef SpeedNumber;     ///< the object "SpeedNumber", which carries the speed level
  ObjectRef Score;           ///< the object "Score", which carries the score
  ObjectRef Shake;           ///< the object "LUMORA", which carries the camera shake
  bool hasExploded = false;  ///< the crash has happened; later contacts are ignored
};

using posahtaa = posahtaaT<Track1>;
using posahtaa2 = posahtaaT<Track2>;

}  // namespace lumora
