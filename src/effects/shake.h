#pragma once
// The run's camera shake, on the object "LUMORA". While `shakeOn` is 1 a timed sequence moves
// `camTransform` to a random point around its resting place every `shakeDelay` seconds, with a
// radius that starts at 0 and grows by one hundredth of `shakeAmount` a step up to about five
// times `shakeAmount`; while `shakeOn` is 0 the camera is held at rest every frame. The run
// start sets `shakeOn` to 1 and the crash sets it to 0, on both tracks the track-1 `shake`.
// Track 1: shake; track 2: shake2, which no code switches.

#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class shakeT : public Component {
 public:
  ObjectRef camTransform;    ///< the object shaken (the camera); none: this component's own object
  float shakeOn = 0;         ///< 1: shaking; 0: held at rest; any other value: left where it is
  float shakeAmount = 0.7f;  ///< base radius of the offset, units
  float decreaseFactor = 1;  ///< kept for the scenes; no step reads it
  float shakeDelay = 1;      ///< seconds between two shake steps
  float Extrashake = 0;      ///< growing multiplier of the radius, 0 up to 5.0000196

  void awake() override;
  void onEnable() override;
  void update() override;
  static void describe(TypeBuilder<shakeT>& t);

 private:
  Routine Delay();

  bool Shakee = false;  ///< a shake sequence has been started and not yet released
  Vec3 originalPos;     ///< resting local position of camTransform, taken when enabled
};

using shake = shakeT<Track1>;
using shake2 = shakeT<Track2>;

}  // namespace lumora
