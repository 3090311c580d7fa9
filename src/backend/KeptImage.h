#pragma once
// The still world's kept image, colour and depth. What stands still (StillSet: unchanged for a
// few frames) is drawn once into it, with a margin round the frame and the still models' shadow
// map; each frame copies it and draws only what moves over it. It is drawn again where what it
// holds changes (only the stretch those cover and shade, from the models standing in it), and
// whole when what it was drawn with does. It is drawn from the camera of the frame that drew it,
// so that while the camera shakes by a little the image is shown moved by whole pixels (within
// the margin) and what moves is drawn from the same camera moved alike. It also remembers what
// the last frame was drawn from, so that a frame showing just the same is not drawn at all.
// Only the renderer uses this.

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "backend/RenderFrame.h"
#include "engine/render/StillSet.h"

namespace lumora {

class World;

namespace rendering {

class ShadowPasses;

class KeptImage {
 public:
  /// What the image was drawn with, the eye apart.
  struct View {
    int width = 0, height = 0, samples = 0, quality = 0;
    Axes axes;
    float fieldOfView = 0, nearClip = 0, farClip = 0;
    Lighting lighting;
    Vec3 background;
    std::optional<Mat4> sun;
    bool operator==(const View& o) const {
      return width == o.width && height == o.height && samples == o.samples && quality == o.quality &&
             sameAxes(axes, o.axes) && fieldOfView == o.fieldOfView && nearClip == o.nearClip && farClip == o.farClip &&
             sameLight(lighting, o.lighting) && background == o.background && sun == o.sun;
    }
  };
  /// How one frame uses the image.
  struct Plan {
    View view;
    std::vector<bool> kept;                   // the instances the image holds
    std::vector<bool> moving;                 // those drawn over it
    bool redraw = true;                       // whether the image is drawn again, wholly or in part, first
    std::optional<std::array<int, 2>> shift;  // the pixels it is shown moved by; none: drawn again whole
  };

  explicit KeptImage(const Programs& programs) : programs_(programs) {}

  /// Whether what stands still is kept (the default); off, every frame draws everything, for
  /// comparing the two. Turned on again, the image is drawn again whole.
  void setKeepStill(bool keep);
  bool keepsStill() const { return keepStill_; }

  /// Which of `frame`'s instances the image holds and whether it must be drawn again. A warm-up
  /// draws everything both ways.
  Plan plan(const Frame& frame, int samples, bool warm);
  /// Whether `frame` would show just what the last frame drawn did (a menu without snow): the
  /// target holds it already. Remembers the frame for the next one.
  bool showsLastFrame(const Frame& frame, const World& world, const Plan& plan, int samples);
  /// Forgets the last frame (one drawn without a camera).
  void forgetLastFrame() { lastFrame_.clear(); }
  /// Draws the image again, as `plan` says (whole, or where what it holds changed), with the
  /// still models' shadow map; after it the plan's shift is set.
  void redraw(Frame& frame, Plan& plan, ShadowPasses& shadows, int maxSamples);
  /// The frame seen from the image's eye moved by the plan's shift, and the image copied into
  /// `target`, which is left bound to draw on.
  void copyInto(Frame& frame, const Target& target, const Plan& plan) const;

 private:
  /// Whole pixels that the image moves by for a camera at `now` (the view alike), or none when
  /// the camera moved too far for that to pass for it.
  std::optional<std::array<int, 2>> shiftTo(const Vec3& now) const;
  /// Draws the image (and the still models' shadow map) with the instances `kept`: `whole`, or
  /// only where what it holds changed since it was last drawn.
  void draw(const Frame& frame, const std::vector<bool>& kept, bool whole, ShadowPasses& shadows, int maxSamples);

  const Programs& programs_;
  View view_;
  Vec3 eye_;
  float depth_ = 1;  // how far ahead of the eye the still world stands, on average
  int margin_ = 0;
  std::unique_ptr<Target> image_;
  std::unique_ptr<Target>
      multisampled_;  // where the frame has no samples: a band of it drawn here, resolved into image_
  StillSet set_;
  std::unordered_map<DrawKey, PlacedBox, DrawKeyHash> held_;  // what the image shows, and where
  bool keepStill_ = true;
  bool stale_ = false;                   // the image was drawn over while not kept: draw it again whole
  std::vector<float> lastFrame_;         // what the last frame drawn was drawn from
  std::vector<const void*> lastMeshes_;  // and with
};

}  // namespace rendering
}  // namespace lumora
