#pragma once
// The last step of the mix before the speakers: a fixed make-up gain that brings a session of play
// to a casual game's loudness, and a look-ahead peak limiter that keeps every sample under a
// ceiling, so that a pile-up of effects over the music never clips. The gain comes down at once
// for a peak it sees coming kLookahead frames ahead and goes back up over kReleaseSeconds; what
// stays under the ceiling passes with the make-up gain alone, only later by the look-ahead.
// SdlAudio runs it on the mixed output (16-bit stereo) in SDL's audio thread; nothing else
// touches it there.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumora {

class Limiter {
 public:
  static constexpr int kLookahead = 64;            ///< frames, 1.5 ms at 44.1 kHz
  static constexpr float kReleaseSeconds = 0.08f;  ///< time constant of the gain coming back

  /// `makeupDb` is added to everything; `ceilingDb` (dBFS) is the highest a sample may reach.
  Limiter(float makeupDb, float ceilingDb, int rate, int channels);

  /// Processes interleaved 16-bit samples in place.
  void process(std::int16_t* samples, std::size_t count);

 private:
  float makeup_, ceiling_, release_;
  int channels_;
  std::vector<float> delay_;  // kLookahead frames of input after the make-up gain, a ring
  std::vector<float> need_;   // each delayed frame's own largest allowed gain
  std::size_t at_ = 0;        // the ring's oldest frame
  float gain_ = 1;            // the gain now, 0..1
};

}  // namespace lumora
