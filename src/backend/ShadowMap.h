#pragma once
// The sun's shadow map: a depth texture seen from the scene's directional light through an
// orthographic frustum, and the fitting of that frustum to what the camera sees. The renderer
// draws the far sides of the models into it (front faces culled), then looks it up, filtered,
// for every lit fragment (see RenderShaders.cpp). A second map of the same size keeps what the
// models that stand still cast: the still world is shaded with it once, and while a car drives
// only the car is drawn again, over a copy of it. Only the renderer uses this.

#include <epoxy/gl.h>

#include <cmath>
#include <iosfwd>
#include <optional>
#include <vector>

#include "backend/RenderMath.h"
#include "engine/math/Vec3.h"

namespace lumora::rendering {

/// A model's bounds as placed in the world: centre and three half axes (rotated and scaled).
struct PlacedBox {
  Vec3 centre;
  Vec3 half[3];
  /// How far the box reaches from its centre along a unit axis.
  float reach(const Vec3& axis) const {
    return std::fabs(dot(half[0], axis)) + std::fabs(dot(half[1], axis)) + std::fabs(dot(half[2], axis));
  }
  friend bool operator==(const PlacedBox&, const PlacedBox&) = default;
};

/// What the camera sees, for fitting: eye, axes, the tangents of half the field of view across
/// and up, and the stretch in front of the eye that gets shadows.
struct ViewSlice {
  Vec3 eye;
  Axes axes;
  float tanHalfX = 1, tanHalfY = 1;
  float nearClip = 0.3f, farClip = 50;
};

struct LightFrustum {
  Mat4 viewProjection;   ///< world to the map's clip space: the depth pass
  Mat4 toMap;            ///< world to the map's x, y and depth, each 0..1: the lookup
  float texelWorld = 0;  ///< the width of one texel of the map, world units
};

/// The light's frustum for a `mapSize` map: across, the sphere round the camera's slice (its
/// size does not change as the camera turns, and its corner moves by steps of whole texels, so
/// shadow edges keep still), narrowed to the boxes that stand in it; along the light, from the
/// farthest caster toward the light to the back of the slice. Nothing when no box is in it.
/// `lightDirection` is the way the light travels.
std::optional<LightFrustum> fitLightFrustum(const Vec3& lightDirection, const ViewSlice& slice,
                                            const std::vector<PlacedBox>& boxes, int mapSize);

class ShadowMap {
 public:
  /// `size` 0: the largest the driver takes (below); else that size or none, silently (for
  /// warming the passes up on maps of their own).
  explicit ShadowMap(std::ostream& log, int size = 0) : log_(log), fixedSize_(size) {}
  ShadowMap(const ShadowMap&) = delete;
  ShadowMap& operator=(const ShadowMap&) = delete;
  ~ShadowMap();

  /// Makes the map the first time: 2048 × 2048 texels of 16-bit depth, or the largest smaller
  /// square the driver takes (said once on the log). False when the driver takes none: then
  /// there are no shadows.
  bool ready();
  GLuint framebuffer() const { return fbo_; }
  GLuint texture() const { return texture_; }
  /// The still models' depth, copied into the map before the moving ones are drawn over it.
  GLuint stillFramebuffer() const { return stillFbo_; }
  GLuint stillTexture() const { return stillTexture_; }
  int size() const { return size_; }

 private:
  bool make(int size);
  void release();

  std::ostream& log_;
  GLuint fbo_ = 0, texture_ = 0, stillFbo_ = 0, stillTexture_ = 0;
  int size_ = 0;
  int fixedSize_ = 0;
  bool failed_ = false;
};

}  // namespace lumora::rendering
