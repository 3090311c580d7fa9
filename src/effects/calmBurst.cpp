/*
 * Rewrites the burst's count, speed and size every frame from remembered originals, scaled while
 * motion is reduced.
 */
#include "effects/calmBurst.h"

#include <cmath>

#include "effects/Motion.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/GameObject.h"

namespace lumora {

void calmBurst::start() { apply(); }

void calmBurst::update() { apply(); }

void calmBurst::apply() {
  auto* burst = gameObject().get<ParticleSystem>();
  if (!burst) return;
  // The originals are taken once, before the first write; read again later, they would already be
  // scaled and would shrink further each frame.
  if (!known_) {
    known_ = true;
    count_ = burst->count;
    speed_ = burst->speed;
    size_ = burst->size;
  }
  const bool calm = reducedMotion(world());
  // Rounded to the nearest whole particle: 25 * 0.35 = 8.75 gives 9.
  burst->count = calm ? static_cast<int>(std::lround(static_cast<float>(count_) * countShare)) : count_;
  burst->speed = calm ? speed_ * speedShare : speed_;
  burst->size = calm ? size_ * sizeShare : size_;
}

void calmBurst::describe(TypeBuilder<calmBurst>& t) {
  t.field("countShare", &calmBurst::countShare)
      .range(0, 1)
      .field("speedShare", &calmBurst::speedShare)
      .range(0, 1)
      .field("sizeShare", &calmBurst::sizeShare)
      .range(0, 1);
}

}  // namespace lumora
