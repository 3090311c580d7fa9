#pragma once
// A camera: where the scene is seen from. The renderer draws through the shown main camera;
// game code asks it for the ray through a point of the screen.

#include "platform/math/Geometry.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace lumora {

class World;

class Camera : public Component {
 public:
  float fieldOfView = 60;                ///< degrees, vertical
  float nearClip = 0.3f;                 ///< units
  float farClip = 1000;                  ///< units
  Vec3 background{0.05f, 0.07f, 0.12f};  ///< clear colour, red, green, blue 0..1
  bool isMain = true;                    ///< a candidate for the main camera

  /// The ray from the near plane through `screenPoint` (pixels, origin bottom-left) of a screen
  /// of `screenSize` pixels.
  Ray screenPointToRay(Vec2 screenPoint, Vec2 screenSize) const;
  /// The first shown camera marked main, or nullptr.
  static Camera* main(const World& world);

  static void describe(TypeBuilder<Camera>& t);
};

}  // namespace lumora
