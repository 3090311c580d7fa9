// When the renderer warms its passes: nothing holds up the first frame at a quality; the frames
// after it warm the rest of that quality, one step each, and a model picture once; a quality left
// before its warm-up ends is warmed again when it is drawn again.
#include <gtest/gtest.h>

#include <vector>

#include "backend/WarmUp.h"

namespace lumora::test {
namespace {

using rendering::WarmUp;

/// The passes warmed before each of `frames` frames drawn at `quality`, a frame drawn after each.
std::vector<unsigned> warmedOver(WarmUp& w, int quality, int frames) {
  std::vector<unsigned> warmed;
  for (int i = 0; i < frames; ++i) {
    if (auto step = w.due(quality)) {
      EXPECT_TRUE(step->quality == quality || step->passes == WarmUp::kPicture);
      warmed.push_back(step->passes);
    }
    w.drawn(quality);
  }
  return warmed;
}

TEST(WarmUp, FollowsTheFirstFrameAtEachQualityOneStepAFrame) {
  using V = std::vector<unsigned>;
  WarmUp w;
  EXPECT_EQ(warmedOver(w, 0, 10), (V{WarmUp::kMoving, WarmUp::kSeeThrough, WarmUp::kBillboards, WarmUp::kPicture}))
      << "the first frame itself warms nothing";
  EXPECT_EQ(warmedOver(w, 0, 10), V{}) << "once only";

  // High graphics chosen, and left again after two frames: its warm-up stops there, and runs whole
  // the next time it is chosen.
  EXPECT_EQ(warmedOver(w, 3, 2), (V{WarmUp::kMoving}));
  EXPECT_EQ(warmedOver(w, 0, 3), V{});
  EXPECT_EQ(warmedOver(w, 3, 10),
            (V{WarmUp::kMoving, WarmUp::kSeeThrough, WarmUp::kBillboards, WarmUp::kSmooth, WarmUp::kSnow}));
}

}  // namespace
}  // namespace lumora::test
