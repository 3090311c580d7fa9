/*
 * Moves an object about a base position taken on enabling. awake settles which object that is,
 * onEnable stores its x and y before starting the routine, and each pass of the routine offsets
 * from that stored base, so successive offsets do not add up.
 */
#include "effects/shakeStatic.h"

#include "engine/random/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace lumora {

template <class Track>
void shakeStaticT<Track>::awake() {
  if (!camTransform) camTransform = gameObject().ref();
}

template <class Track>
void shakeStaticT<Track>::onEnable() {
  if (GameObject* cam = camTransform.get()) {
    const Vec3& p = cam->transform().localPosition;
    originalPos = {p.x, p.y};
  }
  startRoutine(Delay());
}

template <class Track>
Routine shakeStaticT<Track>::Delay() {
  while (shakeOn == 1) {
    // With shakeAmount 10, a draw of (0.5, -0.2) puts the object 5 above its base in x and 2 below
    // it in y.
    const Vec2 r = world().random().insideUnitCircle();
    if (GameObject* cam = camTransform.get()) {
      cam->transform().localPosition = {originalPos.x + r.x * shakeAmount, originalPos.y + r.y * shakeAmount, 0};
    }
    co_await wait(shakeDelay);
  }
}

template <class Track>
void shakeStaticT<Track>::describe(TypeBuilder<shakeStaticT>& t) {
  t.field("camTransform", &shakeStaticT::camTransform)
      .field("shakeAmount", &shakeStaticT::shakeAmount)
      .field("shakeDelay", &shakeStaticT::shakeDelay);
}

template class shakeStaticT<Track1>;
template class shakeStaticT<Track2>;

}  // namespace lumora
