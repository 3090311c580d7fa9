#include "engine/scene/Camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/World.h"

namespace lumora {

float Camera::fieldOfViewFor(float aspect) const {
  constexpr float kToHalfRadians = std::numbers::pi_v<float> / 360.0f;  // a whole angle's degrees to half its radians
  float framed = std::clamp(fieldOfView, 1.0f, 179.0f);
  if (!(aspect > 0) || aspect >= kFramedAspect) return framed;
  // The same half-width on the screen plane as at 16:9: tan(half angle) grows as the picture narrows.
  float opened = std::atan(std::tan(framed * kToHalfRadians) * kFramedAspect / aspect) / kToHalfRadians;
  return std::min(opened, 179.0f);
}

Ray Camera::screenPointToRay(Vec2 screenPoint, Vec2 screenSize) const {
  float w = screenSize.x > 0 ? screenSize.x : 1;
  float h = screenSize.y > 0 ? screenSize.y : 1;
  float nx = 2 * screenPoint.x / w - 1;  // -1 left .. 1 right
  float ny = 2 * screenPoint.y / h - 1;  // -1 bottom .. 1 top
  float t = std::tan(fieldOfViewFor(w / h) * std::numbers::pi_v<float> / 360.0f);
  Vec3 local = Vec3{nx * t * (w / h), ny * t, 1}.normalized();
  Vec3 dir = transform().rotation() * local;
  return {transform().position() + dir * (nearClip / local.z), dir};
}

Camera* Camera::main(const World& world) {
  // An object's first camera speaks for it: a second one on the same object is not looked at.
  const GameObject* previous = nullptr;
  for (Camera* c : world.shown<Camera>()) {
    if (&c->gameObject() == previous) continue;
    previous = &c->gameObject();
    if (c->isMain) return c;
  }
  return nullptr;
}

void Camera::describe(TypeBuilder<Camera>& t) {
  t.field("fieldOfView", &Camera::fieldOfView)
      .range(1, 179)
      .field("nearClip", &Camera::nearClip)
      .range(1e-4, 1e6)
      .field("farClip", &Camera::farClip)
      .range(1e-4, 1e6)
      .field("background", &Camera::background)
      .field("isMain", &Camera::isMain);
}

}  // namespace lumora
