#pragma once
// Pitch for looping effects. SDL_mixer plays a chunk only at its own rate, so a looping clip
// whose pitch follows the game (the engine) is played by an effect on its channel: the chunk
// loops on the channel as usual, and the effect writes in its place the same clip read at the
// source's rate (1 as recorded, 2 an octave up), so the channel's volume, pause and halt work
// as for any chunk. The mixer removes the effect when the channel stops. Only 16-bit output.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

struct Mix_Chunk;

namespace lumora {

/// Writes `outFrames` frames of `clip` (`frames` frames of `channels` interleaved 16-bit
/// samples, looping) read from `phase` onward at `rate` clip frames per output frame, linearly
/// interpolated; `phase` is left where the next call goes on.
void resampleLoop(const std::int16_t* clip, std::size_t frames, int channels, double& phase, double rate,
                  std::int16_t* out, std::size_t outFrames);

class ChannelPitch {
 public:
  static constexpr float kLowest = 0.25f, kHighest = 4;  ///< the rates a source's pitch is held to

  /// Plays `chunk`, already looping on `channel`, at `rate` from now on; false (and the chunk
  /// plays as recorded) when the device's format is not 16-bit.
  bool attach(int channel, Mix_Chunk* chunk, float rate);
  /// The rate of the clip attached to `channel`; nothing when none is.
  void set(int channel, float rate);

 private:
  struct Loop {
    const std::int16_t* samples = nullptr;
    std::size_t frames = 0;
    int channels = 2;
    double phase = 0;            // read only by the audio thread once attached
    std::atomic<float> rate{1};  // written by the game, read by the audio thread
  };
  static void effect(int channel, void* stream, int bytes, void* loop);
  std::map<int, std::unique_ptr<Loop>> loops_;
};

}  // namespace lumora
