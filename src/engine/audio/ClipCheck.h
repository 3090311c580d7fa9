#pragma once
// What the sound backend asks of a clip's bytes before a decoder sees them: the decoders
// (SDL's and FluidSynth's) trust the lengths a file gives, so a few bytes claiming gigabytes
// would have them allocate gigabytes. Each check throws LoadError naming `file` with the first
// fault found. No SDL here: AudioSource reads a sound's length with it too.

#include <cstdint>
#include <string>

namespace lumora {

/// Longest sound effect, in seconds: far beyond any effect, and a bound on the memory one takes
/// once decoded for the device (about 10 MB).
constexpr double kMaxSoundSeconds = 60;

/// A WAV file of PCM or float samples: chunks that lie inside the file, one format chunk of 1 to
/// 8 channels at 8,000 to 192,000 Hz, whole bytes per sample, a data chunk of at most
/// kMaxSoundSeconds. Returns how long it lasts, in seconds.
double checkWav(const std::string& bytes, const std::string& file);

/// Most tracks and longest track (in ticks) a piece of music may have: the MIDI player takes
/// at most 128 tracks and counts ticks in an int.
constexpr std::uint32_t kMaxMidiTracks = 64;
constexpr std::uint64_t kMaxMidiTicks = std::uint64_t(1) << 30;

/// A whole MIDI file the MIDI player can read and loop: its header (ticks per quarter note, 1 to
/// kMaxMidiTracks tracks), then exactly those tracks filling the file, each a run of well-formed
/// events ending in its end-of-track event, and some event after the first tick. FluidSynth
/// reads a file only as it starts to play it, and a looping file it cannot read, or one that
/// lasts no time, it starts again and again without end, holding up the whole game.
void checkMidi(const std::string& bytes, const std::string& file);

}  // namespace lumora
