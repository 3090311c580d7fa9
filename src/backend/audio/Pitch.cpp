/*
 * Plays a looping clip at a variable rate by overwriting what the mixer put in the channel's
 * stream. attach ties a Loop to the channel, and the mixer then calls effect for each buffer,
 * which passes the Loop's clip, position and rate to resampleLoop. The position carries over from
 * one buffer to the next, so the loop runs on without a seam. set changes only the atomic rate, so
 * a new pitch takes hold at the next buffer.
 */
#include "backend/audio/Pitch.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace lumora {

void resampleLoop(const std::int16_t* clip, std::size_t frames, int channels, double& phase, double rate,
                  std::int16_t* out, std::size_t outFrames) {
  if (frames == 0 || channels <= 0) {
    std::fill(out, out + outFrames * std::size_t(channels > 0 ? channels : 0), std::int16_t{0});
    return;
  }
  const double length = double(frames);
  const std::size_t width = std::size_t(channels);
  for (std::size_t i = 0; i < outFrames; ++i) {
    // The last frame blends into the first: with 4 frames and phase 3.25, a is 3, b is 0 and t is
    // 0.25.
    const std::size_t a = std::size_t(phase), b = a + 1 < frames ? a + 1 : 0;
    const double t = phase - double(a);
    for (std::size_t c = 0; c < width; ++c) {
      const double v = clip[a * width + c] * (1 - t) + clip[b * width + c] * t;
      out[i * width + c] = static_cast<std::int16_t>(std::lround(v));
    }
    phase += rate;
    // Keeps phase below length, which the index a relies on; fmod also covers a step longer than
    // the whole clip.
    if (phase >= length) phase = std::fmod(phase, length);
  }
}

void ChannelPitch::effect(int /*channel*/, void* stream, int bytes, void* loop) {
  auto& l = *static_cast<Loop*>(loop);
  const std::size_t outFrames = std::size_t(bytes) / (sizeof(std::int16_t) * std::size_t(l.channels));
  resampleLoop(l.samples, l.frames, l.channels, l.phase, l.rate.load(std::memory_order_relaxed),
               static_cast<std::int16_t*>(stream), outFrames);
}

bool ChannelPitch::attach(int channel, Mix_Chunk* chunk, float rate) {
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  if (!chunk || Mix_QuerySpec(&frequency, &format, &channels) == 0 || format != AUDIO_S16SYS || channels <= 0)
    return false;
  // Must come before loops_[channel] is replaced below, which frees the old Loop the effect still
  // points to.
  Mix_UnregisterEffect(channel, &ChannelPitch::effect);  // a loop left from the channel's last clip, if any
  auto loop = std::make_unique<Loop>();
  loop->samples = reinterpret_cast<const std::int16_t*>(chunk->abuf);
  loop->channels = channels;
  loop->frames = chunk->alen / (sizeof(std::int16_t) * std::size_t(channels));
  loop->rate = std::clamp(rate, kLowest, kHighest);
  if (Mix_RegisterEffect(channel, &ChannelPitch::effect, nullptr, loop.get()) == 0) return false;
  loops_[channel] = std::move(loop);
  return true;
}

void ChannelPitch::set(int channel, float rate) {
  auto it = loops_.find(channel);
  if (it != loops_.end()) it->second->rate = std::clamp(rate, kLowest, kHighest);
}

}  // namespace lumora
