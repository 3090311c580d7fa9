#pragma once
// When the renderer warms its passes up, so that no frame of the game waits for the driver to
// compile a shader: the first frame drawn at a quality compiles what it shows and nothing more,
// so that it comes as soon as it can; the frames after it warm the rest, one step a frame:
// every other pass of that quality once (with stand-ins where the world has nothing for it),
// then, once, a model picture. Each warm-up draws a tiny frame of one model, into frames and
// maps of its own. A quality is warmed when it is first drawn: the frame that changes the
// graphics level draws the kept image whole, a long frame whatever is warmed ahead. Only the
// renderer uses this.

#include <array>
#include <deque>
#include <optional>

#include "backend/RenderFrame.h"

namespace lumora::rendering {

class WarmUp {
 public:
  /// The passes a step warms, one step a frame: each is a shader or two for the driver.
  enum Pass : unsigned {
    kMoving = 1,      // the moving models, their shadows and the still models those fall on
    kSmooth = 2,      // the moving models' edges smoothed, on a software renderer
    kSeeThrough = 4,  // see-through models and their outlines
    kBillboards = 8,  // bursts and halos
    kSnow = 16,       // falling snow, at high quality
    kPicture = 32,    // a model picture: once, whatever the quality
  };
  struct Step {
    int quality = 0;
    unsigned passes = 0;
    bool operator==(const Step&) const = default;
  };
  /// The step to warm before a frame drawn at `quality`, if one is due. A step left over for
  /// another quality is dropped; that quality is warmed again after its next frame.
  std::optional<Step> due(int quality);
  /// After a frame drawn at `quality` (0..3): the first at it has its warm-up follow.
  void drawn(int quality);
  /// A warm-up's frame cut down to one instance of the smallest model (and a see-through copy of
  /// it): the passes need to run once each, and on a software renderer every vertex drawn costs
  /// the drawing thread, however small the frame.
  static void keepOneToWarmWith(Frame& frame);

 private:
  std::array<bool, 4> queued_{};  // qualities warmed, or to be
  bool pictureQueued_ = false;
  std::deque<Step> steps_;
};

}  // namespace lumora::rendering
