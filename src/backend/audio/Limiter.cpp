#include "backend/audio/Limiter.h"

#include <algorithm>
#include <cmath>

namespace lumora {

Limiter::Limiter(float makeupDb, float ceilingDb, int rate, int channels)
    : makeup_(std::pow(10.0f, makeupDb / 20)),
      ceiling_(std::pow(10.0f, ceilingDb / 20) * 32767),
      release_(1 - std::exp(-1.0f / (kReleaseSeconds * static_cast<float>(rate)))),
      channels_(std::max(channels, 1)),
      delay_(static_cast<std::size_t>(kLookahead * channels_), 0.0f),
      need_(kLookahead, 1.0f) {}

void Limiter::process(std::int16_t* samples, std::size_t count) {
  const auto ch = static_cast<std::size_t>(channels_);
  for (std::size_t frame = 0; frame + ch <= count; frame += ch) {
    // The frame coming in: its peak after the make-up gain, and the gain it will need.
    float peak = 0;
    for (std::size_t c = 0; c < ch; ++c)
      peak = std::max(peak, std::abs(static_cast<float>(samples[frame + c]) * makeup_));
    const float needed = peak > ceiling_ ? ceiling_ / peak : 1.0f;
    // The frame going out is the oldest in the ring; the gain for it is the least any frame
    // in the ring needs, so that it is already down when the peak comes out.
    std::int16_t* out = samples + frame;
    float target = needed;
    for (float n : need_) target = std::min(target, n);
    gain_ = target < gain_ ? target : gain_ + (target - gain_) * release_;
    for (std::size_t c = 0; c < ch; ++c) {
      const float v = delay_[at_ * ch + c] * gain_;
      delay_[at_ * ch + c] = static_cast<float>(samples[frame + c]) * makeup_;
      out[c] = static_cast<std::int16_t>(std::lround(std::clamp(v, -ceiling_, ceiling_)));
    }
    need_[at_] = needed;
    at_ = (at_ + 1) % static_cast<std::size_t>(kLookahead);
  }
}

}  // namespace lumora
