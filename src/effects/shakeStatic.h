#pragma once
// A simple 2D shake of one object: from the moment it is enabled, a timed sequence moves
// `camTransform` to a new random offset within `shakeAmount` of its x and y at enabling, with
// local z 0, every `shakeDelay` seconds, until the object is hidden or destroyed. Placed on
// decorative objects by the scenes; nothing calls it. Track 1: shakeStatic; track 2:
// shakeStatic2.

#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class shakeStaticT : public Component {
 public:
  ObjectRef camTransform;  ///< the object shaken; none: this component's own object
  float shakeAmount = 10;  ///< radius of the offset in the object's plane, units
  float shakeDelay = 5;    ///< seconds between two offsets

  void awake() override;
  void onEnable() override;
  static void describe(TypeBuilder<shakeStaticT>& t);

 private:
  Routine Delay();

  float shakeOn = 1;  ///< the sequence runs while it is 1; nothing changes it
  Vec2 originalPos;   ///< local x and y of camTransform when last enabled
};

using shakeStatic = shakeStaticT<Track1>;
using shakeStatic2 = shakeStaticT<Track2>;

}  // namespace lumora
