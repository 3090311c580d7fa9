#pragma once
// The renderer's small matrix arithmetic: 4 × 4 matrices stored column-major, as OpenGL reads
// them, and the one place where the world's frame (left-handed, y up, z forward) meets OpenGL's
// eye space (right-handed, looking down -z). Only the window's own files (the renderer, the UI)
// include this.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Transform.h"

namespace lumora::rendering {

using Mat4 = std::array<float, 16>;

inline Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 r{};
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = s;
    }
  }
  return r;
}

/// Axes of a viewer in the world: right, up and forward, unit length and square to each other.
struct Axes {
  Vec3 right, up, forward;
};

/// Axes looking along `forward` with the world's up kept as upright as it can be.
inline Axes lookAlong(const Vec3& forward) {
  Vec3 f = forward.normalized();
  Vec3 helper = std::fabs(f.y) < 0.99f ? Vec3::up() : Vec3::right();
  Vec3 r = cross(helper, f).normalized();
  return {r, cross(f, r), f};
}

/// World to OpenGL eye space for a viewer at `eye`: its right and up stay, forward becomes -z.
inline Mat4 viewMatrix(const Vec3& eye, const Axes& a) {
  const Vec3 &r = a.right, &u = a.up, &f = a.forward;
  return {r.x, u.x, -f.x, 0, r.y, u.y, -f.y, 0, r.z, u.z, -f.z, 0, -dot(r, eye), -dot(u, eye), dot(f, eye), 1};
}

inline Mat4 perspective(float fovDegrees, float aspect, float nearClip, float farClip) {
  float f = 1 / std::tan(fovDegrees * std::numbers::pi_v<float> / 360);
  Mat4 m{};
  m[0] = f / aspect;
  m[5] = f;
  m[10] = (farClip + nearClip) / (nearClip - farClip);
  m[11] = -1;
  m[14] = 2 * farClip * nearClip / (nearClip - farClip);
  return m;
}

/// How the renderer sees through a camera on a screen of `aspect` (width over height): its
/// place, its axes, its field of view fitted to the screen's shape and its clip planes, each
/// kept within what a projection can take. The UI places what follows the scene through it too.
struct Lens {
  Vec3 eye;
  Axes axes;
  float fieldOfView = 60, nearClip = 0.3f, farClip = 1000;
};

inline Lens lensOf(const Camera& camera, float aspect) {
  const Transform& t = camera.transform();
  const Quat look = t.rotation();
  Lens l;
  l.eye = t.position();
  l.axes = {look * Vec3::right(), look * Vec3::up(), look * Vec3::forward()};
  l.nearClip = std::max(camera.nearClip, 1e-3f);
  l.farClip = std::max(camera.farClip, l.nearClip * 1.001f);
  l.fieldOfView = camera.fieldOfViewFor(aspect);
  return l;
}

/// The view and projection of `lens` on a screen of `aspect`: the picture the renderer draws.
inline Mat4 viewProjectionOf(const Lens& lens, float aspect) {
  return multiply(perspective(lens.fieldOfView, aspect, lens.nearClip, lens.farClip), viewMatrix(lens.eye, lens.axes));
}

/// Where `point` falls on a `width` × `height` screen drawn through `viewProjection`: pixels from
/// the bottom left; nothing when it lies behind the eye. The UI places what follows a thing in the
/// scene (a "+100" over a pickup) by it, on the renderer's own matrices.
inline std::optional<Vec2> screenPoint(const Mat4& viewProjection, const Vec3& point, float width, float height) {
  const Mat4& m = viewProjection;
  float x = m[0] * point.x + m[4] * point.y + m[8] * point.z + m[12];
  float y = m[1] * point.x + m[5] * point.y + m[9] * point.z + m[13];
  float w = m[3] * point.x + m[7] * point.y + m[11] * point.z + m[15];
  if (!(w > 1e-6f)) return std::nullopt;
  return Vec2{(x / w + 1) / 2 * width, (y / w + 1) / 2 * height};
}

/// A repeatable number in 0..1 for the pair (a, b): particles and flakes are placed by these, so
/// drawing takes nothing from the game's random generator and screenshots repeat.
inline float hash01(std::uint32_t a, std::uint32_t b) {
  std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}

}  // namespace lumora::rendering
