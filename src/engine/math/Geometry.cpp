/*
 * Builds planes and measures how far along a ray one lies.
 */
#include "engine/math/Geometry.h"

#include <cmath>

namespace lumora {

Plane Plane::through(const Vec3& normal, const Vec3& point) {
  Vec3 n = normal.normalized();
  return {n, -dot(n, point)};
}

bool Plane::raycast(const Ray& ray, float& enter) const {
  float along = dot(ray.direction, normal);
  float height = -dot(ray.origin, normal) - distance;
  if (std::abs(along) < 1e-6f) {
    enter = 0;
    return false;
  }
  // From height 5 straight down onto y = 0: -5 / -1 = 5.
  enter = height / along;
  return enter > 0;
}

}  // namespace lumora
