/*
 * Holds the steps from a placed object to pixels: instance matrices, bounds and their screen
 * rectangles, render targets, the camera's matrices and the instanced draws. A Frame ties them
 * together: its instances and boxes share one index, which the pick lists use too. lookFrom fills
 * in the matrices from the camera settings already in the Frame, so it comes before anything that
 * projects with them. useModelProgram sets the program and state that drawModels relies on.
 */
#include "backend/RenderFrame.h"

#include <algorithm>

#include "backend/RenderShaders.h"

namespace lumora::rendering {

// Matrices are stored column by column: three turned and scaled axes, then the position. Elements
// 3, 7 and 11 are not written in the loop and rely on the `{}`.
Instance instanceFor(const Vec3& p, const Quat& q, const Vec3& s, const Vec3& tint, float glow) {
  Vec3 axes[3] = {q * Vec3::right(), q * Vec3::up(), q * Vec3::forward()};
  float scale[3] = {s.x, s.y, s.z};
  Instance in{};
  for (int c = 0; c < 3; ++c) {
    Vec3 m = axes[c] * scale[c];
    in.model[c * 4 + 0] = m.x;
    in.model[c * 4 + 1] = m.y;
    in.model[c * 4 + 2] = m.z;
    // The inverse transpose of rotation × scale: rotation × 1/scale. A flat axis keeps a
    // large finite factor; the shader normalises.
    float inv = std::fabs(scale[c]) > 1e-6f ? 1 / scale[c] : 1e6f;
    // A scale of 2 gives a model column of length 2 and a normal column of length 0.5, which keeps
    // normals square to a surface stretched unevenly.
    Vec3 n = axes[c] * inv;
    in.normal[c * 3 + 0] = n.x;
    in.normal[c * 3 + 1] = n.y;
    in.normal[c * 3 + 2] = n.z;
  }
  in.model[12] = p.x;
  in.model[13] = p.y;
  in.model[14] = p.z;
  in.model[15] = 1;
  in.tint[0] = tint.x;
  in.tint[1] = tint.y;
  in.tint[2] = tint.z;
  in.glow = glow;
  return in;
}

namespace {
Vec3 column(const Instance& in, std::size_t c) { return {in.model[c * 4], in.model[c * 4 + 1], in.model[c * 4 + 2]}; }
}  // namespace

// Leaves out the position column, so it suits directions and offsets; the instance's scale still
// applies, and a unit vector may come back longer or shorter.
Vec3 turned(const Instance& in, const Vec3& v) {
  return column(in, 0) * v.x + column(in, 1) * v.y + column(in, 2) * v.z;
}
Vec3 placed(const Instance& in, const Vec3& p) { return turned(in, p) + column(in, 3); }

// Leaves out the eye, so a camera that only moves keeps the same light. Values are compared
// exactly, and the smallest change counts as another light.
bool sameLight(const Lighting& a, const Lighting& b) {
  return a.toward == b.toward && a.color == b.color && a.ambient == b.ambient && a.fogColor == b.fogColor &&
         a.fogStart == b.fogStart && a.fogEnd == b.fogEnd;
}

bool sameAxes(const Axes& a, const Axes& b) { return a.right == b.right && a.up == b.up && a.forward == b.forward; }

// `p` must be the program in use, since glUniform2f writes to the current one.
void setLighting(GLuint p, const Lighting& l) {
  setVec3(p, "uTowardLight", l.toward);
  setVec3(p, "uLightColor", l.color);
  setVec3(p, "uAmbient", l.ambient);
  setVec3(p, "uEye", l.eye);
  setVec3(p, "uFogColor", l.fogColor);
  glUniform2f(glGetUniformLocation(p, "uFog"), l.fogStart, l.fogEnd);
}

// For a turned box these bounds are larger than the box itself, so tests made with them err toward
// including too much.
Bounds boundsOf(const PlacedBox& b) {
  Vec3 reach{b.reach(Vec3::right()), b.reach(Vec3::up()), b.reach(Vec3::forward())};
  return {b.centre - reach, b.centre + reach};
}

// Projects all eight corners of each box and keeps the extremes. The starting values are inside
// out, so with no boxes in a frame 800 wide, left becomes 799 and right 1, and the result is none.
std::optional<ScreenRect> screenRect(const std::vector<Bounds>& boxes, const Seen& seen) {
  const Mat4& m = seen.viewProjection;
  const int width = seen.width, height = seen.height;
  float x0 = static_cast<float>(width), y0 = static_cast<float>(height), x1 = 0, y1 = 0;
  for (const Bounds& b : boxes) {
    for (int k = 0; k < 8; ++k) {
      Vec3 p = b.corner(k);
      float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
      // A corner beside or behind the eye has no usable projection, so the whole frame is
      // returned: too large, but never too small.
      if (w <= seen.nearClip * 0.5f) return ScreenRect{0, 0, width, height};
      float cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
      float sx = (cx / w + 1) * 0.5f * static_cast<float>(width), sy = (cy / w + 1) * 0.5f * static_cast<float>(height);
      x0 = std::min(x0, sx);
      y0 = std::min(y0, sy);
      x1 = std::max(x1, sx);
      y1 = std::max(y1, sy);
    }
  }
  // One pixel of margin covers rounding and edges: 10.3 to 20.2 becomes 9 to 22, a width of 13.
  // Clamping folds boxes well outside the frame to nothing.
  int left = std::clamp(static_cast<int>(std::floor(x0)) - 1, 0, width),
      bottom = std::clamp(static_cast<int>(std::floor(y0)) - 1, 0, height),
      right = std::clamp(static_cast<int>(std::ceil(x1)) + 1, 0, width),
      top = std::clamp(static_cast<int>(std::ceil(y1)) + 1, 0, height);
  if (right <= left || top <= bottom) return std::nullopt;
  return ScreenRect{left, bottom, right - left, top - bottom};
}

bool overlap(const ScreenRect& a, const ScreenRect& b) {
  // Strict comparisons: a rectangle ending at 10 and one starting at 10 only touch and do not
  // overlap.
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Bounds shadowFall(const PlacedBox& box, const Vec3& travel) {
  Bounds b = boundsOf(box);
  float size = (b.high - b.low).length();
  // Light falling at a y of -0.5 on a box with diagonal 2 sweeps by travel × 8, which is 4 down,
  // twice the diagonal. The floor of 0.25 stops near-level light from stretching the bounds
  // without end. Shadows landing lower than the sweep are not covered.
  Vec3 sweep = travel * (2 * size / std::max(std::fabs(travel.y), 0.25f));
  return {{std::min(b.low.x, b.low.x + sweep.x), std::min(b.low.y, b.low.y + sweep.y),
           std::min(b.low.z, b.low.z + sweep.z)},
          {std::max(b.high.x, b.high.x + sweep.x), std::max(b.high.y, b.high.y + sweep.y),
           std::max(b.high.z, b.high.z + sweep.z)}};
}

// Gives null when the driver refuses the combination, so callers must check. Without samples the
// colour is a texture that later passes can read; with samples it is a renderbuffer, plus a second
// framebuffer to resolve into. Framebuffer 0 and texture unit 0 are left selected, so a caller
// binds the target itself before drawing.
std::unique_ptr<Target> makeTarget(int width, int height, int samples) {
  auto t = std::make_unique<Target>();
  t->width = width;
  t->height = height;
  t->samples = samples;
  auto storage = [&](GLuint rb, int s, GLenum format) {
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (s > 0) {
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, format, width, height);
    } else {
      glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    }
  };
  glGenFramebuffers(1, &t->fbo);
  glGenRenderbuffers(1, &t->depth);
  storage(t->depth, samples, GL_DEPTH_COMPONENT24);
  glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
  if (samples > 0) {
    glGenRenderbuffers(1, &t->color);
    storage(t->color, samples, GL_RGBA8);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->color);
  } else {
    // The caller's texture on unit 0 is noted and bound again below.
    GLint bound = 0;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGenTextures(1, &t->colorTexture);
    glBindTexture(GL_TEXTURE_2D, t->colorTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, and without them the texture would be
    // incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->colorTexture, 0);
  }
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->depth);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete && samples > 0) {
    glGenFramebuffers(1, &t->resolveFbo);
    glGenRenderbuffers(1, &t->resolveColor);
    storage(t->resolveColor, 0, GL_RGBA8);
    glBindFramebuffer(GL_FRAMEBUFFER, t->resolveFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->resolveColor);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return complete ? std::move(t) : nullptr;
}

// The size, field of view, clip distances and axes must be set first. The lighting's eye is
// updated too, so that fog and camera agree.
void lookFrom(Frame& f, const Vec3& eye, std::array<int, 2> shift) {
  f.eye = eye;
  f.lighting.eye = eye;
  f.view = viewMatrix(eye, f.axes);
  f.projection =
      perspective(f.fieldOfView, static_cast<float>(f.width) / static_cast<float>(f.height), f.nearClip, f.farClip);
  // Moved on the screen by whole pixels, as the kept image is.
  Mat4 moved{1,
             0,
             0,
             0,
             0,
             1,
             0,
             0,
             0,
             0,
             1,
             0,
             2.0f * static_cast<float>(shift[0]) / static_cast<float>(f.width),
             2.0f * static_cast<float>(shift[1]) / static_cast<float>(f.height),
             0,
             1};
  // Multiplied from the left, the shift acts after projection and is the same at every depth: 3
  // pixels in a width of 600 is 0.01 in a range 2 wide, which is 3 pixels again. It goes into the
  // projection so that passes using view and projection separately move along.
  f.projection = multiply(moved, f.projection);
  f.viewProjection = multiply(f.projection, f.view);
}

// The boxes come from `f` but are projected through `seen`, which may be another view. The result
// is as long as `pick`; instances not picked or off the screen stay false.
std::vector<bool> standingIn(const Frame& f, const std::vector<bool>& pick, const ScreenRect& rect, const Seen& seen) {
  std::vector<bool> standing(pick.size(), false);
  for (std::size_t i = 0; i < pick.size(); ++i) {
    if (!pick[i]) continue;
    std::optional<ScreenRect> at = screenRect({boundsOf(f.boxes[i])}, seen);
    standing[i] = at && overlap(*at, rect);
  }
  return standing;
}

// A non-zero `sunMap` requires f.sun to be set. The matrix is passed separately, so it need not be
// the frame's own.
void useModelProgram(const Programs& programs, const Frame& f, const Mat4& viewProjection, GLuint sunMap) {
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  GLuint program = sunMap ? programs.shadowed : programs.model;
  glUseProgram(program);
  setMat4(program, "uViewProjection", viewProjection);
  setLighting(program, f.lighting);
  if (sunMap) {
    setMat4(program, "uShadowMatrix", f.sun->toMap);
    setVec3(program, "uShadow", {f.sun->texelWorld, 0.8f * f.shadowReach, f.shadowReach});
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, sunMap);
    // Back to unit 0, where other code here binds its textures.
    glActiveTexture(GL_TEXTURE0);
  }
}

// `pick` is indexed over all the frame's instances, and each batch is a consecutive run of them.
// The chosen ones are packed together and uploaded to the batch's mesh just before its draw. A
// program must already be in use.
void drawModels(const Frame& frame, const std::vector<bool>& pick) {
  std::vector<Instance> chosen;
  for (const Frame::Batch& b : frame.batches) {
    chosen.clear();
    for (std::size_t i = b.first; i < b.first + static_cast<std::size_t>(b.count); ++i) {
      if (pick[i]) chosen.push_back(frame.instances[i]);
    }
    if (chosen.empty()) continue;
    b.mesh->upload(chosen.data(), chosen.size());
    glBindVertexArray(b.mesh->vao);
    glDrawArraysInstanced(GL_TRIANGLES, 0, b.mesh->vertices, static_cast<GLsizei>(chosen.size()));
  }
  glBindVertexArray(0);
}

// With a rectangle, the scissor test stays on afterwards, so later draws are confined as well
// until the caller turns it off. Without one, a scissor already enabled still limits the clear.
void clearWithin(GLbitfield what, const std::optional<ScreenRect>& within) {
  if (within) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(within->x, within->y, within->width, within->height);
  }
  glClear(what);
}

}  // namespace lumora::rendering
