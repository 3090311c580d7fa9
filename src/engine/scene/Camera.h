#pragma once
// A camera: where the scene is seen from. The renderer draws through the shown main camera;
// game code asks it for the ray through a point of the screen.

#include "engine/math/Geometry.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class World;

class Camera : public Component {
 public:
  float fieldOfView = 60;                ///< degrees, vertical
  float nearClip = 0.3f;                 ///< units
  float farClip = 1000;                  ///< units
  Vec3 background{0.05f, 0.07f, 0.12f};  ///< clear colour, red, green, blue 0..1
  bool isMain = true;                    ///< a candidate for the main camera

  /// The shape of picture the tracks are framed for (width / height): 16:9.
  static constexpr float kFramedAspect = 16.0f / 9.0f;
  /// The vertical field of view, degrees (1..179), that a picture `aspect` wide (width / height)
  /// is drawn with: `fieldOfView` at 16:9 and wider, where the sides show more; opened up in a
  /// narrower picture, so that it still sees as far to each side as 16:9 does. The renderer
  /// draws with it and the pointer's rays go through it, so what is clicked is what is seen.
  float fieldOfViewFor(float aspect) const;
  /// The ray from the near plane through `screenPoint` (pixels, origin bottom-left) of a screen
  /// of `screenSize` pixels.
  Ray screenPointToRay(Vec2 screenPoint, Vec2 screenSize) const;
  /// The first shown camera marked main, or nullptr.
  static Camera* main(const World& world);

  static void describe(TypeBuilder<Camera>& t);
};

}  // namespace lumora
