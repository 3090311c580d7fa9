/*
 * Turns bursts and halos into one array of vertices on the CPU and draws it in up to three ranges
 * over the finished models, blends snow on top, and smooths a stretch of the frame while it is
 * copied out. Smoothing runs in two steps: smoothWhenShown or smoothNothing settles the stretch,
 * and copyShown later uses it, along with a pending warm-up. Billboards and the smoothing triangle
 * share one vertex array. The drawing methods turn depth writes back on, and blending is off when
 * they return, which later model passes can build on.
 */
#include "backend/RenderEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

#include "backend/RenderShaders.h"
#include "backend/Snow.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Model.h"
#include "engine/scene/World.h"

namespace lumora::rendering {

namespace {

/// A billboard's corners: position, colour and alpha, place across the quad and softness.
constexpr int kBillboardFloats = 10;
// Appends six vertices, 60 floats, as the triangles 0-1-2 and 0-2-3, which share a diagonal.
// `right` and `up` must be unit vectors at right angles, or the quad is no longer a square of side
// 2 × `half`.
void addBillboard(std::vector<float>& out, const Vec3& centre, const Vec3& right, const Vec3& up, float half,
                  const Vec3& color, float alpha, float soft) {
  static constexpr float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int k : {0, 1, 2, 0, 2, 3}) {
    float cx = kCorners[k][0], cy = kCorners[k][1];
    Vec3 p = centre + right * (cx * half) + up * (cy * half);
    out.insert(out.end(), {p.x, p.y, p.z, color.x, color.y, color.z, alpha, cx, cy, soft});
  }
}

}  // namespace

// Dividing by 360 gives half the angle in radians. With a field of view of 60 and 1080 rows, 2 ×
// tan(30°) / 1080 is about 0.00107; multiplied by a depth it gives the size of a pixel there.
float Effects::pixelAt(const Frame& f) {
  return 2 * std::tan(f.fieldOfView * std::numbers::pi_v<float> / 360) / static_cast<float>(f.height);
}

bool Effects::wholeInFrame(const Frame& f, const Vec3& centre, float half, float pixel) const {
  const Mat4& m = f.viewProjection;
  const Vec3& p = centre;
  float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  // w is the depth in front of the eye. Leaving here keeps the divisions below away from zero and
  // from points behind the eye, whose projection would be mirrored.
  if (w <= f.nearClip) return false;
  // With half 1, w 10 and a pixel of 0.00107, the side is 2 / 0.0107, about 187 pixels.
  float side = 2 * half / (pixel * w);  // pixels
  float x = (m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]) / w, y = (m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]) / w;
  float sx = (x + 1) * 0.5f * static_cast<float>(f.width), sy = (y + 1) * 0.5f * static_cast<float>(f.height);
  return side <= maxPoint_ && sx - side / 2 >= 0 && sx + side / 2 <= static_cast<float>(f.width) &&
         sy - side / 2 >= 0 && sy + side / 2 <= static_cast<float>(f.height);
}

// Needs a current OpenGL context. The vertex array remembers the buffer and the layout set here,
// so drawBillboards can refill the buffer without describing it again.
Effects::Effects(const Programs& programs) : programs_(programs), snow_(std::make_unique<Snow>()) {
  float sizes[2] = {1, 1};
  glGetFloatv(GL_POINT_SIZE_RANGE, sizes);
  maxPoint_ = sizes[1];
  glGenVertexArrays(1, &billboardVao_);
  glGenBuffers(1, &billboardBuffer_);
  glBindVertexArray(billboardVao_);
  glBindBuffer(GL_ARRAY_BUFFER, billboardBuffer_);
  const GLsizei stride = kBillboardFloats * sizeof(float);
  // Pairs of float count and first float. The counts must add up to kBillboardFloats and follow
  // the order addBillboard writes.
  const std::pair<GLint, std::size_t> attrs[] = {{3, 0}, {4, 3}, {3, 7}};  // position, colour, corner
  for (GLuint a = 0; a < 3; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, attrs[a].first, GL_FLOAT, GL_FALSE, stride, bufferOffset(attrs[a].second * sizeof(float)));
  }
  glBindVertexArray(0);
}

Effects::~Effects() {
  glDeleteBuffers(1, &billboardBuffer_);
  glDeleteVertexArrays(1, &billboardVao_);
}

// `moving` is indexed like f.boxes and must not be longer. One rectangle spans all the movers, so
// two at opposite edges also smooth what lies between them.
void Effects::smoothWhenShown(const Frame& f, const std::vector<bool>& moving) {
  std::vector<Bounds> movers;
  for (std::size_t i = 0; i < moving.size(); ++i) {
    if (moving[i]) movers.push_back(boundsOf(f.boxes[i]));
  }
  smoothing_ = screenRect(movers, f.seen());
}

void Effects::copyShown(const Target& frame, int width, int height) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame.fbo);
  // A warm-up draws on a pixel that the copy covers.
  if (warmSmooth_) smooth(frame, {0, 0, 1, 1});
  // Cleared before the copy, so a warm-up is drawn once. The real smoothing has to follow the
  // blit, which would otherwise overwrite it.
  warmSmooth_ = false;
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (smoothing_) smooth(frame, *smoothing_);
}

// Reads the frame's colour texture, which makeTarget creates only for zero samples, and writes to
// the bound draw framebuffer, which must not be the frame's own. The viewport covers the whole
// frame while the scissor confines the triangle to `rect`, so pixels keep their places. The
// viewport is left changed.
void Effects::smooth(const Target& frame, const ScreenRect& rect) const {
  glViewport(0, 0, frame.width, frame.height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(rect.x, rect.y, rect.width, rect.height);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glUseProgram(programs_.smooth);
  glUniform2f(glGetUniformLocation(programs_.smooth, "uTexel"), 1.0f / static_cast<float>(frame.width),
              1.0f / static_cast<float>(frame.height));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, frame.colorTexture);
  glBindVertexArray(billboardVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

void Effects::drawBillboards(const Frame& f, const World& world, bool warm) const {
  // Particle bursts: billboards facing the camera, fading over their lifetime.
  std::vector<float> quads;
  const Vec3 right = f.axes.right, up = f.axes.up;
  double now = world.time().now;
  for (const ParticleSystem* p : f.bursts) {
    double age = now - p->lastPlayed();
    // The end of the lifetime is excluded, so `life` stays below 1 and the division below never
    // meets a zero lifetime.
    if (p->lastPlayed() < 0 || age < 0 || age >= p->lifetime || p->lifetime <= 0) continue;
    float t = static_cast<float>(age), life = t / p->lifetime;
    Vec3 origin = world.drawnPlacement(p->gameObject()).position;
    // No particle is stored: the same seed gives the same directions and speeds on every frame of
    // a burst, and the play count changes them at the next one. Bursts with equal names and play
    // counts look alike.
    std::uint32_t seed = static_cast<std::uint32_t>(std::hash<std::string>{}(p->gameObject().name())) +
                         static_cast<std::uint32_t>(p->timesPlayed()) * 7919u;
    float half = p->size * (1 - 0.5f * life) / 2;
    for (int i = 0; i < p->count; ++i) {
      auto n = static_cast<std::uint32_t>(i);
      // Particle n uses numbers 3n to 3n + 2, so no two particles share one.
      float a = 2 * std::numbers::pi_v<float> * hash01(seed, n * 3);
      float z = 2 * hash01(seed, n * 3 + 1) - 1;
      // Keeps `dir` at unit length: a z of 0.6 gives r 0.8. The clamp guards the root against
      // rounding below zero.
      float r = std::sqrt(std::max(0.0f, 1 - z * z));
      Vec3 dir{r * std::cos(a), std::fabs(z), r * std::sin(a)};  // a burst upward and out
      float speed = p->speed * (0.4f + 0.6f * hash01(seed, n * 3 + 2));
      // Worked out from the age alone, so skipped frames do no harm: at speed 3 and t 0.5 a
      // particle is 1.5 out along `dir` and has dropped 0.5.
      Vec3 c = origin + dir * (speed * t) + Vec3{0, -2.0f * t * t, 0};
      addBillboard(quads, c, right, up, half, p->color, 1 - life, 0);
    }
  }
  Vec3 ahead = f.eye + f.axes.forward * (f.nearClip * 4);
  if (warm) addBillboard(quads, ahead, right, up, f.nearClip, {1, 1, 1}, 0.5f, 0);
  std::size_t flat = quads.size();

  // Halos round glowing models, added to the frame. Each is brought toward the eye by its
  // radius, so the model it surrounds does not cut it, while what stands in front still does.
  // One wholly inside the frame is a point, a sixth of the vertices of two triangles; one at the
  // frame's edge stays two triangles, since a point goes as soon as its centre leaves the frame.
  std::vector<float> spots;
  if (f.quality >= kHighQuality) {
    const float pixel = pixelAt(f);
    for (const Frame::Glow& g : f.glows) {
      Vec3 toEye = f.eye - g.centre;
      float distance = toEye.length();
      // With the eye this close, the halo moved toward it would land at or before the near plane.
      // At distance 10 and radius 2 it moves to distance 8.
      if (distance <= g.radius + f.nearClip) continue;
      Vec3 c = g.centre + toEye * (g.radius / distance);
      if (wholeInFrame(f, c, g.radius, pixel)) {
        // A point has a single vertex and no corners, so the corner's x carries the radius
        // instead; uPoints tells the shader which meaning holds.
        spots.insert(spots.end(), {c.x, c.y, c.z, g.color.x, g.color.y, g.color.z, 0.55f * g.strength, g.radius, 0, 1});
      } else {
        addBillboard(quads, c, right, up, g.radius, g.color, 0.55f * g.strength, 1);
      }
    }
    if (warm) {  // both ways
      addBillboard(quads, ahead, right, up, f.nearClip, {1, 1, 1}, 0.5f, 1);
      spots.insert(spots.end(), {ahead.x, ahead.y, ahead.z, 1, 1, 1, 0.5f, f.nearClip, 0, 1});
    }
  }
  // The array now holds bursts up to `flat`, halo quads up to here and points after that, so one
  // upload serves three draws.
  const std::size_t drawnAsQuads = quads.size();
  quads.insert(quads.end(), spots.begin(), spots.end());
  if (quads.empty()) return;

  glEnable(GL_BLEND);
  // Billboards are still tested against the models' depth, if the caller left that test on, but do
  // not hide one another.
  glDepthMask(GL_FALSE);
  glUseProgram(programs_.billboard);
  setMat4(programs_.billboard, "uViewProjection", f.viewProjection);
  glBindVertexArray(billboardVao_);
  glBindBuffer(GL_ARRAY_BUFFER, billboardBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(float)), quads.data(), GL_STREAM_DRAW);
  auto vertices = [](std::size_t floats) { return static_cast<GLsizei>(floats / kBillboardFloats); };
  const GLint points = glGetUniformLocation(programs_.billboard, "uPoints");
  glUniform1i(points, 0);
  if (flat > 0) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, vertices(flat));
  }
  // Halos add light, so their order among themselves does not matter.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  if (drawnAsQuads > flat) glDrawArrays(GL_TRIANGLES, vertices(flat), vertices(drawnAsQuads - flat));
  if (quads.size() > drawnAsQuads) {
    // Without this the driver would ignore the size the vertex shader gives a point.
    glEnable(GL_PROGRAM_POINT_SIZE);
    glUniform1i(points, 1);
    glUniform1f(glGetUniformLocation(programs_.billboard, "uPixel"), pixelAt(f));
    glDrawArrays(GL_POINTS, vertices(drawnAsQuads), vertices(quads.size() - drawnAsQuads));
    glDisable(GL_PROGRAM_POINT_SIZE);
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void Effects::drawSnow(const Frame& f, const World& world, bool warm) const {
  // A warm-up replaces the Fog's request but not the quality check, so it draws no snow at lower
  // quality.
  if (f.quality < kHighQuality || !(warm || (f.fog && f.fog->snow))) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  snow_->draw(programs_.snow, {f.view, f.projection, f.eye, f.axes.forward, pixelAt(f)}, world.time().now);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// The burst test has to agree with the one in drawBillboards; if it were narrower, particles could
// stand still in mid-air. Halos do not count, since nothing here changes them with time.
bool Effects::alive(const Frame& f, const World& world) {
  // Falling snow and live bursts change every frame.
  bool alive = f.quality >= kHighQuality && f.fog && f.fog->snow;
  double time = world.time().now;
  for (const ParticleSystem* p : f.bursts) {
    double age = time - p->lastPlayed();
    alive = alive || (p->lastPlayed() >= 0 && age >= 0 && age < p->lifetime);
  }
  return alive;
}

}  // namespace lumora::rendering
