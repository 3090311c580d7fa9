/*
 * Works out how much of a stored picture of the unmoving models a frame can reuse, refreshes that
 * picture through OpenGL and copies it into the frame's target. plan() records the decision in a
 * Plan that the other steps read. If the plan has no shift, redraw() must run before copyInto(),
 * which dereferences it. A whole draw sets eye_, depth_ and margin_ together, and later frames are
 * measured against them; held_ records the boxes in the picture, so that draw() can find what
 * changed.
 */
#include "backend/KeptImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

#include "backend/RenderEffects.h"
#include "backend/Renderer.h"
#include "backend/ShadowPasses.h"

namespace lumora::rendering {

namespace {
constexpr int kBandBytes = 8 << 20;  // a multisampled band of the kept image holds this much at most
constexpr int kBytesASample = 8;     // colour and depth
}  // namespace

// Any switch, on or off, marks the image stale until redraw() clears the mark; setting the same
// value again changes nothing.
void KeptImage::setKeepStill(bool keep) {
  stale_ = stale_ || keep != keepStill_;
  keepStill_ = keep;
}

KeptImage::Plan KeptImage::plan(const Frame& f, int samples, bool warm) {
  // The plan starts as the warm-up's answer: every instance both in the image and over it, with a
  // redraw.
  Plan p{{f.width, f.height, samples, f.quality, f.axes, f.fieldOfView, f.nearClip, f.farClip, f.lighting, f.background,
          f.sun ? std::optional<Mat4>(f.sun->viewProjection) : std::nullopt},
         std::vector<bool>(f.instances.size(), true),
         std::vector<bool>(f.instances.size(), true),
         true,
         std::nullopt};
  // The eye is left out of View, so an equal view means that at most the eye has moved, the one
  // difference a shift can make up for.
  if (image_ && view_ == p.view) p.shift = shiftTo(f.eye);
  if (warm) return p;
  // With nothing kept, every instance stays marked as moving and the image is redrawn without
  // models.
  if (!keepStill_) {
    p.kept.assign(f.instances.size(), false);
    return p;
  }
  const auto* rows = reinterpret_cast<const float*>(f.instances.data());
  // The last argument says the present image cannot be reused: there is no usable shift, or it is
  // stale.
  const StillSet::Verdict& verdict =
      set_.update(f.keys, {rows, f.instances.size() * kInstanceFloats}, kInstanceFloats, !p.shift || stale_);
  p.kept = verdict.kept;
  p.redraw = verdict.redraw;
  // Outside a warm-up the two lists are opposites, so an instance is drawn either into the image
  // or over it.
  for (std::size_t i = 0; i < p.kept.size(); ++i) p.moving[i] = !p.kept[i];
  return p;
}

// Follows one point, depth_ ahead of the stored eye, and measures how far it slides across the
// frame when seen from `now`. Models nearer or farther slide by other amounts, so a move beyond a
// twentieth of depth_ is refused: at depth 40 the limit is 2 units.
std::optional<std::array<int, 2>> KeptImage::shiftTo(const Vec3& now) const {
  if (now == eye_) return std::array<int, 2>{0, 0};
  if ((now - eye_).length() > 0.05f * depth_) return std::nullopt;
  const Axes& a = view_.axes;
  Vec3 point = eye_ + a.forward * depth_;
  auto across = [&](const Vec3& from, const Vec3& axis) {
    Vec3 v = point - from;
    return dot(v, axis) / dot(v, a.forward);
  };
  // Pixels for one unit of tangent; dividing by 360 halves the angle as it turns degrees into
  // radians. At height 720 and 60 degrees this is about 624, so an eye moved 0.1 to the right at
  // depth 40 gives -0.0025 * 624, rounded to -2 pixels.
  float pixels = static_cast<float>(view_.height) / (2 * std::tan(view_.fieldOfView * std::numbers::pi_v<float> / 360));
  std::array<int, 2> shift{static_cast<int>(std::lround((across(now, a.right) - across(eye_, a.right)) * pixels)),
                           static_cast<int>(std::lround((across(now, a.up) - across(eye_, a.up)) * pixels))};
  // Beyond the margin, copyInto() would read outside the image.
  if (std::abs(shift[0]) > margin_ || std::abs(shift[1]) > margin_) return std::nullopt;
  return shift;
}

// Flattens what the frame is drawn from into one row of floats, compared exactly with the last
// frame's. An extra model makes the row longer and so unequal. Mesh pointers are compared in a
// list of their own.
bool KeptImage::showsLastFrame(const Frame& f, const World& world, const Plan& plan, int samples) {
  const std::array<int, 2> shift = plan.shift.value_or(std::array<int, 2>{0, 0});
  std::vector<float> now{static_cast<float>(f.width),
                         static_cast<float>(f.height),
                         static_cast<float>(samples),
                         static_cast<float>(f.quality),
                         static_cast<float>(shift[0]),
                         static_cast<float>(shift[1]),
                         f.fieldOfView,
                         f.nearClip,
                         f.farClip};
  for (const Vec3& v : {f.eye, f.axes.right, f.axes.up, f.axes.forward, f.background, f.lighting.toward,
                        f.lighting.color, f.lighting.ambient, f.lighting.fogColor}) {
    now.insert(now.end(), {v.x, v.y, v.z});
  }
  now.insert(now.end(), {f.lighting.fogStart, f.lighting.fogEnd});
  const auto* rows = reinterpret_cast<const float*>(f.instances.data());
  now.insert(now.end(), rows, rows + f.instances.size() * kInstanceFloats);
  for (const Frame::SeeThrough& t : f.seeThrough) {
    const auto* row = reinterpret_cast<const float*>(&t.instance);
    now.insert(now.end(), row, row + kInstanceFloats);
    now.push_back(t.opacity);
    now.push_back(t.whiten);
    now.push_back(t.outline);
  }
  std::vector<const void*> meshes;
  for (const DrawKey& k : f.keys) meshes.push_back(k.mesh);
  for (const Frame::SeeThrough& t : f.seeThrough) meshes.push_back(t.mesh);
  // Live effects count as a change whatever the floats say.
  bool changed = Effects::alive(f, world) || now != lastFrame_ || meshes != lastMeshes_;
  lastFrame_ = std::move(now);
  lastMeshes_ = std::move(meshes);
  return !changed && !plan.redraw && keepStill_;
}

void KeptImage::redraw(Frame& f, Plan& p, ShadowPasses& shadows, int maxSamples) {
  // A shift to the present eye says the image still shows the world as it is seen: only what
  // it holds changed.
  bool whole = !p.shift || !keepStill_ || stale_;
  stale_ = false;
  // A partial redraw must use the stored eye, or the new pixels would not line up with the old
  // ones around them.
  if (!whole) lookFrom(f, eye_, {0, 0});
  // Set before draw(), which takes the samples, quality and background from view_.
  view_ = p.view;
  draw(f, p.kept, whole, shadows, maxSamples);
  if (whole) p.shift = std::array<int, 2>{0, 0};
}

void KeptImage::copyInto(Frame& f, const Target& target, const Plan& p) const {
  const std::array<int, 2> shift = *p.shift;
  lookFrom(f, eye_, shift);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, image_->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.fbo);
  // Both stay between 0 and twice the margin, as shiftTo() bounds the shift. With margin 30 and
  // shift -2, reading starts at column 32, which shows the image 2 pixels further left.
  int x = margin_ - shift[0], y = margin_ - shift[1];
  // Depth is copied along with colour, so still models can hide moving ones behind them; blitting
  // depth requires GL_NEAREST.
  glBlitFramebuffer(x, y, x + f.width, y + f.height, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glViewport(0, 0, target.width, target.height);
}

void KeptImage::draw(const Frame& f, const std::vector<bool>& kept, bool whole, ShadowPasses& shadows, int maxSamples) {
  const View& view = view_;
  std::unordered_map<DrawKey, PlacedBox, DrawKeyHash> held;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept[i]) held.emplace(f.keys[i], f.boxes[i]);
  }
  // Runs only when the caller asks for a whole draw. Where `whole` turns true further down, the
  // eye and margin stay, so the plan's shift still holds.
  if (whole) {
    eye_ = f.eye;
    // One 24th of the height, at least 8: 720 rows give 30, 120 rows give 8.
    margin_ = std::max(8, f.height / 24);
    float depth = 0;
    for (const auto& [key, box] : held) depth += dot(box.centre - f.eye, f.axes.forward);
    // The floor of four near clips keeps depth_ usable when the average is tiny or negative, as
    // with models behind the eye.
    depth_ = std::max(held.empty() ? f.farClip / 4 : depth / static_cast<float>(held.size()), f.nearClip * 4);
  }
  const int width = f.width + 2 * margin_, height = f.height + 2 * margin_;
  // The frame's own view from the image's eye with the margin round it: the same pixels, more of
  // them.
  float tanY = std::tan(f.fieldOfView * std::numbers::pi_v<float> / 360) * static_cast<float>(height) /
               static_cast<float>(f.height);
  float fov = 360 * std::atan(tanY) / std::numbers::pi_v<float>;
  Seen seen{multiply(perspective(fov, static_cast<float>(width) / static_cast<float>(height), f.nearClip, f.farClip),
                     viewMatrix(eye_, f.axes)),
            f.nearClip, width, height};
  const Seen sunSeen = shadows.seen(f);

  // Only the stretch of the image where what it holds changed is drawn again (the models that
  // left and joined, and where their shadows fall), from the models standing in it; a change
  // over much of the image draws it all.
  std::optional<ScreenRect> part, sunPart;
  if (!whole) {
    // `changed` holds the boxes themselves, for the sun's map; `falls` also takes in their
    // shadows, for the camera's image.
    std::vector<Bounds> changed, falls;
    auto note = [&](const PlacedBox& box) {
      changed.push_back(boundsOf(box));
      falls.push_back(f.sun ? shadowFall(box, -f.lighting.toward) : boundsOf(box));
    };
    // This pass notes the old boxes of models that left or moved, the next one the new boxes of
    // those that joined or moved. A moved model is noted twice, as both places need drawing.
    for (const auto& [key, box] : held_) {
      auto now = held.find(key);
      if (now == held.end() || now->second != box) note(box);
    }
    for (const auto& [key, box] : held) {
      auto before = held_.find(key);
      if (before == held_.end() || before->second != box) note(box);
    }
    part = screenRect(falls, seen);
    if (f.sun) sunPart = screenRect(changed, sunSeen);
    // More than half the area counts as much: in an image of 1340x780, a part of 1000x600 does.
    whole = part && 2 * part->width * part->height > width * height;
    // The change shows in neither view, but held_ must still be updated, or the next redraw would
    // find the same change again.
    if (!part && !sunPart) {
      held_ = std::move(held);
      return;
    }
  }
  held_ = std::move(held);
  if (!image_ || image_->width != width || image_->height != height || image_->samples != view.samples) {
    whole = true;
    // The old target is released first, so the two are not held in memory together.
    image_.reset();
    image_ = makeTarget(width, height, view.samples);
    if (!image_)
      throw std::runtime_error("OpenGL cannot keep a frame of " + std::to_string(width) + "x" + std::to_string(height));
  }
  // The still shadow map comes before the models, which are drawn with its texture.
  if (f.sun && (whole || sunPart)) shadows.drawStill(f, kept, whole ? std::nullopt : sunPart);
  // Without multisamples in the frame (a software renderer) the image still has them: it is drawn
  // once, so they cost once. It is drawn in bands, each into one multisampled band and resolved
  // into the image: a multisampled copy of the whole image would hold four times its memory.
  int samples = std::min(Renderer::samplesFor(view.quality), maxSamples);
  const bool banded = view.samples == 0 && samples > 0;
  if (banded) {
    // At width 1340 with 4 samples a row takes 42880 bytes, so a band has 195 rows. The margin of
    // at least 8 on both sides keeps height from falling below the lower bound of 16.
    const int rows = std::clamp(kBandBytes / (width * samples * kBytesASample), 16, height);
    if (!multisampled_ || multisampled_->width != width || multisampled_->height != rows ||
        multisampled_->samples != samples) {
      multisampled_.reset();
      multisampled_ = makeTarget(width, rows, samples);
    }
  } else {
    multisampled_.reset();
  }
  if (!whole && !part) return;
  const ScreenRect r = whole ? ScreenRect{0, 0, width, height} : *part;
  // If the band could not be made, the models are drawn straight into the image, without
  // multisamples.
  Target* drawn = banded && multisampled_ ? multisampled_.get() : image_.get();
  // Drawn directly, the band is the full height and the loop runs once; with 195 rows, a whole
  // image of 780 takes four turns.
  const int band = drawn == image_.get() ? height : drawn->height;
  glClearColor(view.background.x, view.background.y, view.background.z, 1);
  useModelProgram(programs_, f, seen.viewProjection, f.sun ? shadows.stillTexture() : 0);
  for (int y = r.y; y < r.y + r.height; y += band) {
    // The image's rows from `y` land on the band's from `from`: the same pixels, the same samples.
    const int rows = std::min(band, r.y + r.height - y), from = drawn == image_.get() ? y : 0;
    const ScreenRect strip{r.x, y, r.width, rows};
    glBindFramebuffer(GL_FRAMEBUFFER, drawn->fbo);
    // The viewport keeps the whole image's size and slides down: at y = 195 it starts at -195, so
    // row 195 lands on the band's row 0.
    glViewport(0, from - y, width, height);
    clearWithin(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, ScreenRect{r.x, from, r.width, rows});
    drawModels(f, whole && band == height ? kept : standingIn(f, kept, strip, seen));
    // The scissor test cuts blits as well, so it is turned off before the copy below.
    glDisable(GL_SCISSOR_TEST);
    if (drawn == image_.get()) continue;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawn->fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, image_->fbo);
    // Resolving multisamples needs source and destination rectangles of equal size, so only the
    // rows differ, from 0 in the band to `y` in the image.
    glBlitFramebuffer(r.x, 0, r.x + r.width, rows, r.x, y, r.x + r.width, y + rows,
                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  }
}

}  // namespace lumora::rendering
