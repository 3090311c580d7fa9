#pragma once
// What the renderer draws over a frame's models: particle bursts as camera-facing billboards
// for their lifetime, soft halos round glowing models and falling snow (high quality), and, on
// a software renderer, one pass smoothing the moving models' edges where they stand. A warm-up
// draws a stand-in of each, so that every pass has run before the game needs it. Only the
// renderer uses this.

#include <epoxy/gl.h>

#include <memory>
#include <optional>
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

  /// The edges of the instances `moving` are smoothed as the frame is shown (copyShown), or, with
  /// none given, nothing is.
  void smoothWhenShown(const Frame& f, const std::vector<bool>& moving);
  void smoothNothing() { smoothing_.reset(); }
  /// The smoothing pass is warmed up at the next copyShown, for the pixels it draws on there.
  void warmSmoothing() { warmSmooth_ = true; }
  /// Copies `frame`'s first `width` × `height` pixels onto the bound draw framebuffer (the
  /// window, or a copy to read back) and smooths the stretch due there. The pass reads the
  /// frame itself, so the frame needs no copy of its own to smooth, nor a framebuffer switch
  /// more, which costs a software driver a wait for all of its threads.
  void copyShown(const Target& frame, int width, int height);
  /// The frame's live bursts, and at high quality the halos of its glowing models.
  void drawBillboards(const Frame& f, const World& world, bool warm) const;
  /// Falling snow at high quality, where the scene's Fog asks for it (always in a warm-up).
  void drawSnow(const Frame& f, const World& world, bool warm) const;
  /// Whether anything drawn here changes from one frame to the next on its own.
  static bool alive(const Frame& f, const World& world);

 private:
  /// The world size of one pixel one unit in front of the eye.
  static float pixelAt(const Frame& f);
  /// Whether a square of half side `half` facing the eye at `centre` lies wholly in the frame
  /// and is no larger than a point may be: then a point draws it as its two triangles would.
  bool wholeInFrame(const Frame& f, const Vec3& centre, float half, float pixel) const;

  void smooth(const Target& frame, const ScreenRect& rect) const;

  const Programs& programs_;
  std::optional<ScreenRect> smoothing_;  // the stretch of the frame smoothed as it is shown
  bool warmSmooth_ = false;
  std::unique_ptr<Snow> snow_;
  GLuint billboardVao_ = 0, billboardBuffer_ = 0;
  float maxPoint_ = 1;  // the largest point the driver draws, pixels
};

}  // namespace rendering
}  // namespace lumora
