#pragma once
// Rays and planes: what turns a pointer on the screen into a point on the ground.

#include "engine/math/Vec3.h"

namespace lumora {

struct Ray {
  Vec3 origin;
  Vec3 direction;  ///< unit length
  Vec3 point(float distance) const { return origin + direction * distance; }
};

struct Plane {
  Vec3 normal{0, 1, 0};  ///< unit length
  float distance = 0;    ///< from the origin along -normal: dot(normal, p) + distance = 0 on the plane

  /// The plane through `point` facing `normal`.
  static Plane through(const Vec3& normal, const Vec3& point);
  /// Where `ray` meets the plane. Returns true with `enter` the distance along the ray when it
  /// meets it ahead; false with `enter` 0 when parallel, or the (negative) distance behind.
  bool raycast(const Ray& ray, float& enter) const;
};

}  // namespace lumora
