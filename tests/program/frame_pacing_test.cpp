// The windowed loop's pacing: when each frame is due, for a loop that is early, a little late or
// far behind. The clock itself is never measured here (bench/window_bench.cpp does that).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "program/Windowed.h"

namespace lumora::test {
namespace {

TEST(FramePacing, FramesKeepTheirCadenceAndOnlyAFarBehindLoopStartsAfresh) {
  constexpr double kPeriod = 0.01;
  struct Case {
    const char* what;
    double due, now, next;
  };
  for (const Case& c : std::vector<Case>{
           {"early: waits for its turn", 1.0, 1.002, 1.01},
           {"on time", 1.0, 1.01, 1.01},
           {"a little late: starts at once, the cadence holds", 1.0, 1.015, 1.01},
           {"almost a period late: still made up", 1.0, 1.0199, 1.01},
           {"a whole period behind: a fresh cadence from now", 1.0, 1.02, 1.02},
           {"stalled for seconds: no burst of frames to catch up", 1.0, 4.5, 4.5},
       }) {
    EXPECT_NEAR(nextFrameDue(c.due, c.now, kPeriod), c.next, 1e-12) << c.what;
  }
}

TEST(FramePacing, ALoopThatKeepsUpRunsAtExactlyTheRate) {
  // Frames of 4 ms work at 60 Hz: 60 frames a second, not one more, however the work falls.
  const double period = 1.0 / 60;
  double due = 0, now = 0;
  int frames = 0;
  while (due < 1.0 - 1e-9) {
    now += 0.004 + (frames % 7 == 0 ? 0.015 : 0);  // now and then a frame slower than a period
    due = nextFrameDue(due, now, period);
    now = std::max(now, due);  // sleeps until it is due
    ++frames;
  }
  EXPECT_EQ(frames, 60);
}

}  // namespace
}  // namespace lumora::test
