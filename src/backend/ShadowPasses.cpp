#include "backend/ShadowPasses.h"

#include <algorithm>
#include <numbers>

#include "backend/RenderShaders.h"
#include "engine/render/Model.h"

namespace lumora::rendering {

namespace {

constexpr float kShadowDistance = 150;  // units in front of the camera that get shadows, at most

/// Those of the instances `kept` whose bounds may cover pixels of `rect`, as `seen` sees them,
/// batch by batch; of a large mesh only the stretches standing there, in their order, so that
/// the pixels come out as drawing all of it would give them.
void drawStandingIn(const Frame& f, const std::vector<bool>& kept, const ScreenRect& rect, const Seen& seen) {
  auto standsIn = [&](const Bounds& b) {
    std::optional<ScreenRect> at = screenRect({b}, seen);
    return at && overlap(*at, rect);
  };
  std::vector<Instance> whole;
  for (const Frame::Batch& b : f.batches) {
    const Mesh& mesh = *b.mesh;
    whole.clear();
    for (std::size_t i = b.first; i < b.first + static_cast<std::size_t>(b.count); ++i) {
      if (!kept[i] || !standsIn(boundsOf(f.boxes[i]))) continue;
      const Instance& in = f.instances[i];
      if (mesh.runs.empty()) {
        whole.push_back(in);
        continue;
      }
      mesh.upload(&in, 1);
      glBindVertexArray(mesh.vao);
      // Stretches next to each other in one call.
      GLint first = 0;
      GLsizei count = 0;
      for (const Mesh::Run& run : mesh.runs) {
        Vec3 centre = (run.low + run.high) * 0.5f, half = (run.high - run.low) * 0.5f;
        PlacedBox box{placed(in, centre),
                      {turned(in, {half.x, 0, 0}), turned(in, {0, half.y, 0}), turned(in, {0, 0, half.z})}};
        if (!standsIn(boundsOf(box))) continue;
        if (count > 0 && first + count == run.first) {
          count += run.vertices;
          continue;
        }
        if (count > 0) glDrawArraysInstanced(GL_TRIANGLES, first, count, 1);
        first = run.first;
        count = run.vertices;
      }
      if (count > 0) glDrawArraysInstanced(GL_TRIANGLES, first, count, 1);
    }
    if (whole.empty()) continue;
    mesh.upload(whole.data(), whole.size());
    glBindVertexArray(mesh.vao);
    glDrawArraysInstanced(GL_TRIANGLES, 0, mesh.vertices, static_cast<GLsizei>(whole.size()));
  }
  glBindVertexArray(0);
}

}  // namespace

ShadowPasses::ShadowPasses(const Programs& programs, std::ostream& log)
    : programs_(programs),
      map_(std::make_unique<ShadowMap>(log)),
      warmMap_(std::make_unique<ShadowMap>(log, kWarmSize)),
      sun_(map_.get()) {}

void ShadowPasses::fitSun(Frame& f) {
  if (f.quality < kShadowQuality || f.boxes.empty() || !sun_->ready()) return;
  float tanY = std::tan(f.fieldOfView * std::numbers::pi_v<float> / 360);
  // Up to the farthest model in view, the fog's end or the far plane, within reason.
  float seen = 0;
  for (const PlacedBox& b : f.boxes)
    seen = std::max(seen, dot(f.axes.forward, b.centre - f.eye) + b.reach(f.axes.forward));
  f.shadowReach =
      std::max(std::min({kShadowDistance, f.farClip, f.fog ? f.fog->end : kShadowDistance, seen}), f.nearClip * 2);
  ViewSlice slice{f.eye, f.axes,     tanY * static_cast<float>(f.width) / static_cast<float>(f.height),
                  tanY,  f.nearClip, f.shadowReach};
  f.sun = fitLightFrustum(-f.lighting.toward, slice, f.boxes, sun_->size());
}

Seen ShadowPasses::seen(const Frame& f) const {
  return {f.sun ? f.sun->viewProjection : Mat4{}, 0, sun_->size(), sun_->size()};
}

void ShadowPasses::drawStill(const Frame& f, const std::vector<bool>& kept, const std::optional<ScreenRect>& part) {
  begin(f);
  glBindFramebuffer(GL_FRAMEBUFFER, sun_->stillFramebuffer());
  clearWithin(GL_DEPTH_BUFFER_BIT, part);
  if (part) {
    drawStandingIn(f, kept, *part, seen(f));
  } else {
    drawModels(f, kept);
  }
  glDisable(GL_SCISSOR_TEST);
  end();
}

void ShadowPasses::warmClearWithin() {
  if (!warmMap_->ready()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, warmMap_->stillFramebuffer());
  clearWithin(GL_DEPTH_BUFFER_BIT, ScreenRect{0, 0, 1, 1});
  glDisable(GL_SCISSOR_TEST);
}

void ShadowPasses::begin(const Frame& f) const {
  const int size = sun_->size();
  glViewport(0, 0, size, size);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  // The far sides of the solids (seen from the light, the map's frame winds them the other way
  // round): lit surfaces are never compared with themselves. A little slope bias for thin parts.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.0f, 2.0f);
  glUseProgram(programs_.depth);
  setMat4(programs_.depth, "uViewProjection", f.sun->viewProjection);
}

void ShadowPasses::end() {
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_CULL_FACE);
}

GLuint ShadowPasses::drawMoving(const Frame& f, const std::vector<bool>& moving, bool stillRedrawn) {
  std::vector<float> rows;
  std::vector<Bounds> movers;
  for (std::size_t i = 0; i < moving.size(); ++i) {
    if (!moving[i]) continue;
    const auto* row = reinterpret_cast<const float*>(&f.instances[i]);
    rows.insert(rows.end(), row, row + kInstanceFloats);
    movers.push_back(boundsOf(f.boxes[i]));
  }
  if (rows.empty()) return sun_->stillTexture();
  const int size = sun_->size();
  // The map with every shadow is the still one where the moving models were drawn last and are
  // now, and those drawn over it. A moving world standing still for a frame (a pause, a car
  // waiting) keeps the map it has.
  std::optional<ScreenRect> now = screenRect(movers, {f.sun->viewProjection, 0, size, size});
  ScreenRect restore{0, 0, size, size};
  if (sun_ == map_.get()) {
    if (!stillRedrawn && movingShadows_ == rows) return sun_->texture();
    movingShadows_ = std::move(rows);
    if (!stillRedrawn && movingShadowsAt_) {
      ScreenRect was = *movingShadowsAt_;
      ScreenRect is = now.value_or(was);
      int x0 = std::min(was.x, is.x), y0 = std::min(was.y, is.y);
      restore = {x0, y0, std::max(was.x + was.width, is.x + is.width) - x0,
                 std::max(was.y + was.height, is.y + is.height) - y0};
    }
    movingShadowsAt_ = now.value_or(ScreenRect{});
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, sun_->stillFramebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sun_->framebuffer());
  glBlitFramebuffer(restore.x, restore.y, restore.x + restore.width, restore.y + restore.height, restore.x, restore.y,
                    restore.x + restore.width, restore.y + restore.height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, sun_->framebuffer());
  begin(f);
  drawModels(f, moving);
  end();
  return sun_->texture();
}

void ShadowPasses::drawReceivers(const Frame& f, const std::vector<bool>& kept, const std::vector<bool>& moving) {
  // The still world in the kept image has only the still world's shadows. Where a moving model's
  // shadow may fall, that stretch of the screen is drawn again from the still models standing in
  // it, with every shadow: exactly as a frame drawn whole would show it.
  std::vector<Bounds> falls;
  for (std::size_t i = 0; i < moving.size(); ++i) {
    if (moving[i]) falls.push_back(shadowFall(f.boxes[i], -f.lighting.toward));
  }
  std::optional<ScreenRect> rect = screenRect(falls, f.seen());
  if (!rect) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(rect->x, rect->y, rect->width, rect->height);
  glClearColor(f.background.x, f.background.y, f.background.z, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawStandingIn(f, kept, *rect, f.seen());
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace lumora::rendering
