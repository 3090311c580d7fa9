/*
 * Turns a rectangle anchored in the reference layout into a pixel box: size and offset are
 * multiplied by the common scale, the anchor by the real screen size.
 */
#include "platform/ui/UiRect.h"

#include <algorithm>

namespace lumora {

float UiRect::scaleFor(int width, int height) {
  return std::min(static_cast<float>(width) / kReferenceWidth, static_cast<float>(height) / kReferenceHeight);
}

UiBox UiRect::place(int width, int height) const {
  UiBox b;
  b.scale = scaleFor(width, height);
  b.width = size.x * b.scale;
  b.height = size.y * b.scale;
  float cx = anchor.x * static_cast<float>(width) + offset.x * b.scale;
  float cy = anchor.y * static_cast<float>(height) + offset.y * b.scale;  // from the bottom
  b.left = cx - b.width / 2;
  // Flips y: on a 1280 × 1024 screen the default rect is 40 high with cy 512, so top is 1024 - 532
  // = 492.
  b.top = static_cast<float>(height) - (cy + b.height / 2);
  return b;
}

void UiRect::describe(TypeBuilder<UiRect>& t) {
  t.field("anchor", &UiRect::anchor)
      .field("offset", &UiRect::offset)
      .field("size", &UiRect::size)
      .field("notice", &UiRect::notice);
}

}  // namespace lumora
