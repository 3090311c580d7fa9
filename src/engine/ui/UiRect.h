#pragma once
// Where a UI object stands on the screen, headless: an anchor on the screen plus an offset and a
// size in pixels of the 1920 × 1080 reference layout. The window scales the reference to fit
// (the smaller of the two ratios), so the layout keeps its proportions at any size, and anchors
// stick to the screen's edges. Only objects with a UiRect are drawn; the window reads it. A notice
// (a message the player must see whatever is open) is painted above every open menu. A box marked
// `inWorld` follows its object in the scene instead (a "+100" over a pickup): the window takes its
// anchor from where the main camera sees the object. `opacity` fades a box and everything in it.

#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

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
  bool inWorld = false;        ///< true: anchored where the main camera sees the object, not on the screen
  float opacity = 1;           ///< 0 (gone, takes no pointer) .. 1; multiplies the opacity of its parts

  /// How opaque `o` is drawn: its own opacity times that of every laid-out ancestor, 0..1.
  static float opacityOf(const GameObject& o);

  /// Screen pixels per reference pixel on a `width` × `height` screen.
  static float scaleFor(int width, int height);
  /// The box on a `width` × `height` pixel screen.
  UiBox place(int width, int height) const;
  /// The box around `anchorPixels` (screen pixels from the bottom left) instead of the anchor.
  UiBox placeAround(Vec2 anchorPixels, int width, int height) const;

  static void describe(TypeBuilder<UiRect>& t);
};

}  // namespace lumora
