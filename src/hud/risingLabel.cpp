#include "hud/risingLabel.h"

#include <algorithm>

#include "effects/Motion.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/UiRect.h"

namespace lumora {

void risingLabel::start() {
  if (auto* rect = gameObject().get<UiRect>()) startY_ = rect->offset.y;
}

void risingLabel::update() {
  auto* rect = gameObject().get<UiRect>();
  if (!rect) return;
  age_ += world().time().deltaTime;
  rect->offset.y = startY_ + riseSpeed * (reducedMotion(world()) ? calmRise : 1.0f) * age_;
  // Fully there for the first half, so it reads; then gone by the end of its life.
  const float half = std::max(lifetime, 1e-3f) / 2;
  rect->opacity = std::clamp(1 - (age_ - half) / half, 0.0f, 1.0f);
}

void risingLabel::describe(TypeBuilder<risingLabel>& t) {
  t.field("riseSpeed", &risingLabel::riseSpeed)
      .range(0)
      .field("lifetime", &risingLabel::lifetime)
      .range(1e-3)
      .field("calmRise", &risingLabel::calmRise)
      .range(0, 1);
}

}  // namespace lumora
