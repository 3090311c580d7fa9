// A looping clip read at another rate: the engine's pitch. The clip here is a ramp of stereo
// frames (left k * 100, right -k * 100), so which frames were read, and how they were blended,
// shows in the output.
#include "backend/audio/Pitch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumora {
namespace {

std::vector<std::int16_t> ramp(int frames) {
  std::vector<std::int16_t> clip;
  for (int k = 0; k < frames; ++k) {
    clip.push_back(static_cast<std::int16_t>(k * 100));
    clip.push_back(static_cast<std::int16_t>(-k * 100));
  }
  return clip;
}

TEST(Pitch, ALoopIsReadAtItsRateBlendingNeighboursAndWrappingWithoutASeam) {
  struct Case {
    const char* what;
    double phase, rate;
    std::vector<double> left;  // the left samples out, in hundreds
    double phaseAfter;
  };
  const std::vector<std::int16_t> clip = ramp(4);  // frames 0, 1, 2, 3, then 0 again
  for (const Case& c : std::vector<Case>{
           {"as recorded", 0, 1, {0, 1, 2, 3, 0, 1}, 2},
           {"an octave up skips every other frame", 0, 2, {0, 2, 0, 2, 0, 2}, 0},
           {"an octave down blends neighbours", 0, 0.5, {0, 0.5, 1, 1.5, 2, 2.5}, 3},
           {"between the last frame and the first, it blends them", 3.5, 1, {1.5, 0.5, 1.5, 2.5, 1.5, 0.5}, 1.5},
       }) {
    SCOPED_TRACE(c.what);
    double phase = c.phase;
    std::vector<std::int16_t> out(c.left.size() * 2);
    resampleLoop(clip.data(), 4, 2, phase, c.rate, out.data(), c.left.size());
    for (std::size_t i = 0; i < c.left.size(); ++i) {
      EXPECT_NEAR(out[2 * i], c.left[i] * 100, 1) << "frame " << i;
      EXPECT_EQ(out[2 * i + 1], -out[2 * i]) << "the right channel keeps to its own samples";
    }
    EXPECT_DOUBLE_EQ(phase, c.phaseAfter) << "the next call goes on from here";
  }
}

TEST(Pitch, AnEmptyClipIsSilence) {
  std::vector<std::int16_t> out(8, 7);
  double phase = 0;
  resampleLoop(nullptr, 0, 2, phase, 1, out.data(), 4);
  EXPECT_EQ(out, std::vector<std::int16_t>(8, 0));
}

}  // namespace
}  // namespace lumora
