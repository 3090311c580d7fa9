// The mix's last step: under the ceiling a signal passes with the make-up gain alone, a peak
// that would pass it is held under it from its first sample, and the gain comes back after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "backend/audio/Limiter.h"

namespace lumora {
namespace {

constexpr int kRate = 44100;

/// Stereo 16-bit: a 440 Hz sine at `level` (0..1 of full scale), with `burst` seconds at full
/// scale from `burstAt` seconds on.
std::vector<std::int16_t> sine(double seconds, double level, double burstAt = -1, double burst = 0) {
  std::vector<std::int16_t> out;
  for (int i = 0; i < static_cast<int>(seconds * kRate); ++i) {
    const double t = double(i) / kRate, a = t >= burstAt && t < burstAt + burst ? 1.0 : level;
    const auto v = static_cast<std::int16_t>(std::lround(32767 * a * std::sin(2 * std::numbers::pi * 440 * t)));
    out.insert(out.end(), {v, v});
  }
  return out;
}

int peakOf(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  int peak = 0;
  for (std::size_t i = from; i < std::min(to, s.size()); ++i) peak = std::max(peak, std::abs(int(s[i])));
  return peak;
}

TEST(Limiter, UnderTheCeilingOnlyTheMakeUpGainAndOverItNeverPastIt) {
  const double gain = std::pow(10.0, 9.0 / 20), ceiling = 32767 * std::pow(10.0, -2.3 / 20);
  // Quiet: every sample is the input's times the gain, a look-ahead later.
  std::vector<std::int16_t> in = sine(0.5, 0.1), out = in;
  Limiter quiet(9, -2.3f, kRate, 2);
  quiet.process(out.data(), out.size());
  for (std::size_t i = 2 * Limiter::kLookahead; i < out.size(); i += 97)
    EXPECT_NEAR(out[i], in[i - 2 * Limiter::kLookahead] * gain, 1.0) << i;

  // A full-scale burst over it, given in blocks as the audio thread gives them.
  in = sine(2.0, 0.1, 0.5, 0.3), out = in;
  Limiter loud(9, -2.3f, kRate, 2);
  for (std::size_t at = 0; at < out.size(); at += 2048)
    loud.process(out.data() + at, std::min<std::size_t>(2048, out.size() - at));
  EXPECT_LE(peakOf(out, 0, out.size()), ceiling + 1) << "a sample passed the ceiling";
  EXPECT_GT(peakOf(out, std::size_t(0.6 * kRate) * 2, std::size_t(0.7 * kRate) * 2), 0.95 * ceiling)
      << "the burst is held at the ceiling, not far under it";
  // Half a second after the burst the quiet sine is back at the make-up gain alone.
  EXPECT_NEAR(peakOf(out, std::size_t(1.4 * kRate) * 2, std::size_t(1.5 * kRate) * 2), 0.1 * 32767 * gain, 40);
}

}  // namespace
}  // namespace lumora
