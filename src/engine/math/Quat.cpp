/*
 * Turns angles in degrees into quaternions and back, and composes, applies and blends them.
 * euler() chains three angleAxis() turns through the product; eulerAngles() undoes that by
 * rotating the basis axes and reading the angles from where they land. Rotating a vector relies on
 * unit length, which nlerp() restores through normalized().
 */
#include "engine/math/Quat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumora {

namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

float wrapDegrees(float d) {
  float r = std::fmod(d, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative such as -1e-9 rounds to exactly 360 once 360 is added, so it becomes 0.
  return r >= 360.0f ? 0.0f : r;
}
}  // namespace

Quat Quat::angleAxis(float degrees, const Vec3& axis) {
  float half = degrees * kDegToRad * 0.5f;
  float s = std::sin(half);
  Vec3 a = axis.normalized();
  return {a.x * s, a.y * s, a.z * s, std::cos(half)};
}

Quat Quat::euler(const Vec3& d) {
  return angleAxis(d.y, Vec3::up()) * angleAxis(d.x, Vec3::right()) * angleAxis(d.z, Vec3::forward());
}

Quat Quat::operator*(const Quat& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::operator*(const Vec3& v) const {
  // v' = v + 2w(q×v) + 2q×(q×v), with q the vector part.
  Vec3 q{x, y, z};
  Vec3 t = cross(q, v) * 2.0f;
  return v + t * w + cross(q, t);
}

Quat Quat::normalized() const {
  float len = std::sqrt(x * x + y * y + z * z + w * w);
  if (len < 1e-12f) return identity();
  return {x / len, y / len, z / len, w / len};
}

Vec3 Quat::eulerAngles() const {
  // Inverse of euler(): R = Ry * Rx * Rz. The x angle comes from the rotated forward's height.
  Vec3 f = *this * Vec3::forward();
  Vec3 u = *this * Vec3::up();
  Vec3 r = *this * Vec3::right();
  // Rounding can push the height just past 1, where asin would give NaN.
  float sx = std::clamp(-f.y, -1.0f, 1.0f);
  float ax = std::asin(sx);
  float ay, az;
  if (std::abs(sx) < 0.9999f) {
    ay = std::atan2(f.x, f.z);
    az = std::atan2(r.y, u.y);
  } else {
    // Looking straight up or down: fold the z angle into y.
    ay = std::atan2(-r.z, r.x);
    // Here y and z turn about the same line, so only their combination can be recovered.
    az = 0;
  }
  return {wrapDegrees(ax * kRadToDeg), wrapDegrees(ay * kRadToDeg), wrapDegrees(az * kRadToDeg)};
}

Quat nlerp(const Quat& a, const Quat& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // b and -b are the same rotation, so a negative dot flips b.
  float s = d < 0 ? -1.0f : 1.0f;
  float u = 1.0f - t;
  return Quat{u * a.x + t * s * b.x, u * a.y + t * s * b.y, u * a.z + t * s * b.z, u * a.w + t * s * b.w}.normalized();
}

}  // namespace lumora
