#include "backend/ShadowMap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "backend/RenderShaders.h"

namespace lumora::rendering {

namespace {

constexpr int kMapSizes[] = {2048, 1024, 512};
/// How far toward the light, past the camera's slice, casters are still put in the map (units):
/// far enough for anything standing on the ground, near enough to keep the depth precise.
constexpr float kCasterReach = 200;
/// The map moves across the world in steps of this many texels, and its depth range in steps of
/// kDepthStep units: while the camera travels within a step the frustum stays exactly the same,
/// so the still models' depth can be kept (see Renderer::drawShadowMap).
constexpr int kSnapTexels = 64;
constexpr float kDepthStep = 8;

}  // namespace

std::optional<LightFrustum> fitLightFrustum(const Vec3& lightDirection, const ViewSlice& slice,
                                            const std::vector<PlacedBox>& boxes, int mapSize) {
  const Axes light = lookAlong(lightDirection);
  if (mapSize < 2 || light.forward.length() < 0.5f) return std::nullopt;

  // The smallest sphere round the slice: its centre lies on the view axis.
  float k = slice.tanHalfX * slice.tanHalfX + slice.tanHalfY * slice.tanHalfY;
  float n = slice.nearClip, f = std::max(slice.farClip, n + 1e-3f);
  float along = (f + n) * (1 + k) / 2, radius = 0;
  if (along >= f) {
    along = f;
    radius = f * std::sqrt(k);
  } else {
    radius = std::sqrt((f - along) * (f - along) + f * f * k);
  }
  Vec3 centre = slice.eye + slice.axes.forward * along;
  float cx = dot(light.right, centre), cy = dot(light.up, centre), cd = dot(light.forward, centre);

  // Narrowed to the boxes across the light that stand in the sphere's square.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float x0 = kInf, x1 = -kInf, y0 = kInf, y1 = -kInf, d0 = kInf, d1 = -kInf;
  for (const PlacedBox& b : boxes) {
    float bx = dot(light.right, b.centre), ex = b.reach(light.right);
    float by = dot(light.up, b.centre), ey = b.reach(light.up);
    if (bx + ex < cx - radius || bx - ex > cx + radius || by + ey < cy - radius || by - ey > cy + radius) continue;
    float bd = dot(light.forward, b.centre), ed = b.reach(light.forward);
    x0 = std::min(x0, bx - ex);
    x1 = std::max(x1, bx + ex);
    y0 = std::min(y0, by - ey);
    y1 = std::max(y1, by + ey);
    d0 = std::min(d0, bd - ed);
    d1 = std::max(d1, bd + ed);
  }
  if (x0 > x1) return std::nullopt;
  x0 = std::max(x0, cx - radius);
  x1 = std::min(x1, cx + radius);
  y0 = std::max(y0, cy - radius);
  y1 = std::min(y1, cy + radius);
  // Receivers behind the slice need no shadow; casters far off toward the light are left out.
  d0 = std::floor((std::max(d0, cd - radius - kCasterReach) - 0.5f) / kDepthStep) * kDepthStep;
  d1 = std::ceil((std::min(d1, cd + radius) + 0.5f) / kDepthStep) * kDepthStep;
  if (d1 <= d0) return std::nullopt;

  // A square of whole texels whose corner stays on a coarse grid of them (a margin of one step
  // keeps the whole square in).
  int snap = std::min(kSnapTexels, mapSize / 8);
  float side = std::max({x1 - x0, y1 - y0, 1e-3f});
  float texel = side / static_cast<float>(mapSize - 1 - snap), step = texel * static_cast<float>(std::max(snap, 1));
  x0 = std::floor(x0 / step) * step;
  y0 = std::floor(y0 / step) * step;
  float width = texel * static_cast<float>(mapSize), depth = d1 - d0;

  LightFrustum out;
  out.texelWorld = texel;
  // Rows of the map's 0..1 coordinates, then the same rows doubled less one for clip space.
  const Vec3 axes[3] = {light.right, light.up, light.forward};
  const float scale[3] = {1 / width, 1 / width, 1 / depth};
  const float offset[3] = {-x0 / width, -y0 / width, -d0 / depth};
  out.toMap = Mat4{};
  out.viewProjection = Mat4{};
  for (int row = 0; row < 3; ++row) {
    const float column[4] = {axes[row].x * scale[row], axes[row].y * scale[row], axes[row].z * scale[row], offset[row]};
    for (int c = 0; c < 4; ++c) {
      out.toMap[c * 4 + row] = column[c];
      out.viewProjection[c * 4 + row] = 2 * column[c] - (c == 3 ? 1.0f : 0.0f);
    }
  }
  out.toMap[15] = out.viewProjection[15] = 1;
  return out;
}

// ---- The map itself ------------------------------------------------------------------------------

ShadowMap::~ShadowMap() { release(); }

void ShadowMap::release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (texture_) glDeleteTextures(1, &texture_);
  if (stillFbo_) glDeleteFramebuffers(1, &stillFbo_);
  if (stillTexture_) glDeleteTextures(1, &stillTexture_);
  fbo_ = texture_ = stillFbo_ = stillTexture_ = 0;
  size_ = 0;
}

bool ShadowMap::ready() {
  if (fbo_) return true;
  if (failed_) return false;
  if (fixedSize_ > 0) return make(fixedSize_) || (failed_ = true, false);
  for (int size : kMapSizes) {
    if (make(size)) {
      if (size != kMapSizes[0])
        log_ << "lumora: shadows are drawn with a " << size << " x " << size << " map on this driver\n";
      return true;
    }
  }
  failed_ = true;
  log_ << "lumora: this driver cannot make a shadow map; drawing without shadows\n";
  return false;
}

bool ShadowMap::make(int size) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (size > maxSize) return false;
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  // Made on the shadow map's own unit: the UI's textures on unit 0 stay as they are.
  glActiveTexture(GL_TEXTURE0 + kShadowUnit);
  bool ok = true;
  auto depthMap = [&](GLuint& texture, GLuint& fbo) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  };
  depthMap(texture_, fbo_);
  depthMap(stillTexture_, stillFbo_);
  glActiveTexture(GL_TEXTURE0);
  ok = ok && glGetError() == GL_NO_ERROR;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    release();
    return false;
  }
  size_ = size;
  return true;
}

}  // namespace lumora::rendering
