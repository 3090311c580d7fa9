#pragma once
// When the renderer warms its passes up, so that no frame of the game waits for the driver to
// compile a shader: right after the first frame, every pass of its quality once (with stand-ins
// where the world has nothing for it), then each other quality, one every few frames. Each
// warm-up draws a tiny frame of one model, into frames and maps of its own. Only the renderer
// uses this.

#include <optional>
#include <vector>

#include "backend/RenderFrame.h"

namespace lumora::rendering {

class WarmUp {
 public:
  /// The quality to warm before this frame, if one is due.
  std::optional<int> due();
  /// True once, after the first frame drawn at `quality`: that quality is warmed now, and the
  /// others one a frame from the third frame on. The quality is the first frame's, not the one
  /// before it: the scene applies the saved graphics level as it starts.
  bool firstFrameDrawn(int quality);
  /// A warm-up's frame cut down to one instance of the smallest model (and a see-through copy of
  /// it): the passes need to run once each, and on a software renderer every vertex drawn costs
  /// the drawing thread, however small the frame.
  static void keepOneToWarmWith(Frame& frame);

 private:
  bool warmedFirst_ = false;
  std::vector<int> toWarm_;  // qualities still to warm, one a frame
  int framesSinceWarm_ = 0;
};

}  // namespace lumora::rendering
