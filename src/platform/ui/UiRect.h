#pragma once
// Where a UI object stands on the screen, headless: an anchor on the screen plus an offset and a
// size in pixels of the 1920 × 1080 reference layout. The window scales the reference to fit
// (the smaller of the two ratios), so the layout keeps its proportions at any size, and anchors
// stick to the screen's edges. Only objects with a UiRect are drawn; the window reads it. A notice
// (a message the player must see whatever is open) is painted above every open menu.

#include "platform/math/Vec3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace lumora {

/// A box on the screen in pixels, origin at the top left (as painters count).
struct UiBox {
  float left = 0, top = 0, width = 0, height = 0;
  float scale = 1;  ///< screen pixels per reference pixel
};

class UiRect : public Component {
 public:
  static constexpr float kReferenceWidth = 1920;   ///< pixels of the reference layout
  static constexpr float kReferenceHeight = 1080;  ///< pixels of the reference layout

  Vec3 anchor{0.5f, 0.5f, 0};  ///< x and y 0..1 of the screen, 0,0 at the bottom left
  Vec3 offset{0, 0, 0};        ///< the box's centre from the anchor, x and y in reference pixels
  Vec3 size{200, 60, 0};       ///< width and height in reference pixels
  bool notice = false;         ///< true: a notice, painted above every open menu on a backdrop of its own

  /// Screen pixels per reference pixel on a `width` × `height` screen.
  static float scaleFor(int width, int height);
  /// The box on a `width` × `height` pixel screen.
  UiBox place(int width, int height) const;

  static void describe(TypeBuilder<UiRect>& t);
};

}  // namespace lumora
