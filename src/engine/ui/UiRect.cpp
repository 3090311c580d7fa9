/*
 * Turns boxes given in reference pixels into screen pixels and multiplies opacities up the parent
 * chain. place only finds the anchor's pixel; placeAround does the scaling and the flip of y.
 */
#include "engine/ui/UiRect.h"

#include <algorithm>

#include "engine/scene/GameObject.h"

namespace lumora {

float UiRect::scaleFor(int width, int height) {
  return std::min(static_cast<float>(width) / kReferenceWidth, static_cast<float>(height) / kReferenceHeight);
}

UiBox UiRect::place(int width, int height) const {
  return placeAround({anchor.x * static_cast<float>(width), anchor.y * static_cast<float>(height)}, width, height);
}

UiBox UiRect::placeAround(Vec2 anchorPixels, int width, int height) const {
  UiBox b;
  b.scale = scaleFor(width, height);
  b.width = size.x * b.scale;
  b.height = size.y * b.scale;
  float cx = anchorPixels.x + offset.x * b.scale;
  float cy = anchorPixels.y + offset.y * b.scale;  // from the bottom
  b.left = cx - b.width / 2;
  // From here y counts down: at 960 × 540 a default box has height 30 and cy 270, so its top is
  // 540 - 285 = 255.
  b.top = static_cast<float>(height) - (cy + b.height / 2);
  return b;
}

float UiRect::opacityOf(const GameObject& o) {
  float opacity = 1;
  for (const GameObject* at = &o; at; at = at->parent()) {
    // Parents without a UiRect are passed over.
    if (const auto* rect = at->get<UiRect>()) opacity *= std::clamp(rect->opacity, 0.0f, 1.0f);
  }
  return opacity;
}

void UiRect::describe(TypeBuilder<UiRect>& t) {
  t.field("anchor", &UiRect::anchor)
      .field("offset", &UiRect::offset)
      .field("size", &UiRect::size)
      .field("notice", &UiRect::notice)
      .field("inWorld", &UiRect::inWorld)
      .field("opacity", &UiRect::opacity)
      .range(0, 1);
}

}  // namespace lumora
