#pragma once
// What the renderer draws over a frame's models: particle bursts as camera-facing billboards
// for their lifetime, soft halos round glowing models and falling snow (high quality), and, on
// a software renderer, one pass smoothing the moving models' edges where they stand. A warm-up
// draws a stand-in of each, so that every pass has run before the game needs it. Only the
// renderer uses this.

#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "backend/RenderFrame.h"

namespace lumora {

class World;

namespace rendering {

class Snow;

class Effects {
 public:
  explicit Effects(const Programs& programs);
  Effects(const Effects&) = delete;
  Effects& operator=(const Effects&) = delete;
  ~Effects();

  /// Smooths the edges of the instances `moving` within `frame`'s colour; `frame` is left bound
  /// to draw on.
  void smoothEdges(Target& frame, const Frame& f, const std::vector<bool>& moving);
  /// The frame's live bursts, and at high quality the halos of its glowing models.
  void drawBillboards(const Frame& f, const World& world, bool warm) const;
  /// Falling snow at high quality, where the scene's Fog asks for it (always in a warm-up).
  void drawSnow(const Frame& f, const World& world, bool warm) const;
  /// Whether anything drawn here changes from one frame to the next on its own.
  static bool alive(const Frame& f, const World& world);

 private:
  void smooth(Target& frame, const ScreenRect& rect) const;
  /// The world size of one pixel one unit in front of the eye.
  static float pixelAt(const Frame& f);
  /// Whether a square of half side `half` facing the eye at `centre` lies wholly in the frame
  /// and is no larger than a point may be: then a point draws it as its two triangles would.
  bool wholeInFrame(const Frame& f, const Vec3& centre, float half, float pixel) const;

  const Programs& programs_;
  std::unique_ptr<Snow> snow_;
  GLuint billboardVao_ = 0, billboardBuffer_ = 0;
  float maxPoint_ = 1;  // the largest point the driver draws, pixels
};

}  // namespace rendering
}  // namespace lumora
