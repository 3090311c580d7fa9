#include "effects/shake.h"

#include "effects/Motion.h"
#include "engine/random/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace lumora {

template <class Track>
void shakeT<Track>::awake() {
  if (!camTransform) camTransform = gameObject().ref();
}

template <class Track>
void shakeT<Track>::onEnable() {
  if (GameObject* cam = camTransform.get()) originalPos = cam->transform().localPosition;
}

template <class Track>
void shakeT<Track>::update() {
  if (shakeOn == 0) {
    shakeOn = 0;
    Extrashake = 0;
    if (GameObject* cam = camTransform.get()) cam->transform().localPosition = originalPos;
    Shakee = false;
  }
  if (shakeOn == 1 && !Shakee) {
    startRoutine(Delay());
    Shakee = true;
  }
}

template <class Track>
Routine shakeT<Track>::Delay() {
  while (shakeOn == 1) {
    // The offset uses the multiplier before this step's increase: a run's first step is 0.
    // With reduced motion the steps go on as ever, drawing and growing alike, with no amount.
    const Vec3 r = world().random().insideUnitSphere();
    const float amount = reducedMotion(world()) ? 0.0f : shakeAmount;
    if (GameObject* cam = camTransform.get()) cam->transform().localPosition = originalPos + r * amount * Extrashake;
    if (Extrashake < 5) Extrashake += 0.01f;
    co_await wait(shakeDelay);
  }
}

template <class Track>
void shakeT<Track>::describe(TypeBuilder<shakeT>& t) {
  t.field("camTransform", &shakeT::camTransform)
      .field("shakeOn", &shakeT::shakeOn)
      .field("shakeAmount", &shakeT::shakeAmount)
      .field("decreaseFactor", &shakeT::decreaseFactor)
      .field("shakeDelay", &shakeT::shakeDelay)
      .field("Extrashake", &shakeT::Extrashake);
}

template class shakeT<Track1>;
template class shakeT<Track2>;

}  // namespace lumora
