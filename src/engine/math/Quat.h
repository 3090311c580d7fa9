#pragma once
// Rotation quaternion (x, y, z, w) and Euler angles in degrees, applied z, then x, then y.
// A positive angle about y turns +z toward +x: clockwise seen from above, a turn to the right.

#include "engine/math/Vec3.h"

namespace lumora {

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  static constexpr Quat identity() { return {0, 0, 0, 1}; }
  /// Rotation of `degrees` about the unit vector `axis`.
  static Quat angleAxis(float degrees, const Vec3& axis);
  /// Rotation by Euler angles in degrees: z first, then x, then y.
  static Quat euler(const Vec3& degrees);
  static Quat euler(float x, float y, float z) { return euler({x, y, z}); }

  /// Composition: (a * b) rotates by b first, then by a.
  Quat operator*(const Quat& o) const;
  Vec3 operator*(const Vec3& v) const;  ///< the vector rotated
  Quat inverse() const { return {-x, -y, -z, w}; }
  Quat normalized() const;
  /// Euler angles in degrees, each in [0, 360), such that euler(result) is this rotation.
  Vec3 eulerAngles() const;

  friend bool operator==(const Quat&, const Quat&) = default;
};

/// Normalised linear blend from a toward b; t is clamped to 0..1. Takes the shorter way round.
Quat nlerp(const Quat& a, const Quat& b, float t);

}  // namespace lumora
