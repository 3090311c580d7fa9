#include "engine/audio/ClipCheck.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "engine/scene/SceneLoader.h"

namespace lumora {

namespace {

/// A whole number of `size` bytes at `at`, in the order the format writes it.
std::uint32_t number(const std::string& bytes, std::size_t at, int size, bool bigEndian) {
  std::uint32_t v = 0;
  for (int i = 0; i < size; ++i) {
    auto byte = static_cast<unsigned char>(bytes[at + (bigEndian ? i : size - 1 - i)]);
    v = v << 8 | byte;
  }
  return v;
}

/// Calls visit(type, start, length) for each chunk from `at` to the end: four bytes of type, four
/// of length, the contents (padded to an even length in RIFF files). A chunk that runs past the
/// end is refused, so every length a visitor sees lies inside the bytes.
template <class Visit>
void walkChunks(const std::string& bytes, std::size_t at, bool riff, const std::string& file, Visit visit) {
  while (at < bytes.size()) {
    std::size_t left = bytes.size() - at;
    if (left < 8 || number(bytes, at + 4, 4, !riff) > left - 8) {
      throw LoadError({file + ": is cut short (a chunk at byte " + std::to_string(at) + " runs past its end)"});
    }
    std::uint32_t length = number(bytes, at + 4, 4, !riff);
    visit(bytes.substr(at, 4), at + 8, length);
    at += std::size_t(8) + length + (riff ? length % 2 : 0);
  }
}

/// Walks one track's events as FluidSynth's reader does, refusing whatever it would fail on;
/// returns the tick of the track's last event before its end.
std::uint32_t midiTrack(const std::string& bytes, std::size_t at, std::size_t end, const std::string& where) {
  auto fault = [&](const std::string& what) {
    throw LoadError({where + " at byte " + std::to_string(at) + ": " + what});
  };
  auto byte = [&]() -> unsigned {
    if (at >= end) fault("an event runs past the end of its track");
    return static_cast<unsigned char>(bytes[at++]);
  };
  auto varlen = [&]() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      unsigned b = byte();
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
    fault("a number longer than four bytes");
    return v;
  };
  std::uint64_t tick = 0, lastEvent = 0;
  unsigned running = 0;  // the status a data byte continues; 0 after anything but a channel message
  while (at < end) {
    tick += varlen();
    if (tick > kMaxMidiTicks) fault("the track runs longer than " + std::to_string(kMaxMidiTicks) + " ticks");
    if (at >= end) fault("an event runs past the end of its track");
    unsigned status = static_cast<unsigned char>(bytes[at]) >= 0x80 ? byte() : running;
    if (status == 0) fault("a data byte with no status before it");
    if (status < 0xF0) {
      running = status;
      int data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
      for (int i = 0; i < data; ++i) {
        if (byte() >= 0x80) fault("a channel message cut short");
      }
      lastEvent = tick;
      continue;
    }
    running = 0;
    // System exclusive messages (0xF0) and meta events (0xFF) only: the player knows no other,
    // the escape 0xF7 among them.
    if (status != 0xF0 && status != 0xFF) fault("an event the player cannot read");
    unsigned type = status == 0xFF ? byte() : 0;
    std::uint32_t length = varlen();
    if (length > end - at) fault("an event runs past the end of its track");
    // The meta events whose length the player insists on; a tempo of 0 would stop its clock.
    const std::pair<unsigned, std::uint32_t> sizes[] = {{0x2F, 0}, {0x51, 3}, {0x54, 5}, {0x58, 4}, {0x59, 2}};
    for (auto [meta, size] : sizes) {
      if (status == 0xFF && type == meta && length != size) fault("a meta event of the wrong length");
    }
    if (status == 0xFF && type == 0x51 && bytes.compare(at, 3, std::string(3, '\0')) == 0) fault("a tempo of 0");
    at += length;
    if (status == 0xFF && type == 0x2F) {
      if (at != end) fault("more follows the end of the track");
      return static_cast<std::uint32_t>(lastEvent);
    }
    lastEvent = tick;
  }
  fault("the track has no end");
  return 0;
}

}  // namespace

double checkWav(const std::string& bytes, const std::string& file) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    throw LoadError({file + ": is not a WAV file"});
  }
  auto le = [&](std::size_t at, int size) { return number(bytes, at, size, false); };
  struct Format {
    std::uint32_t tag, channels, rate, blockAlign, bits;
  };
  std::optional<Format> format;
  std::optional<std::uint32_t> dataLength;
  walkChunks(bytes, 12, true, file, [&](const std::string& type, std::size_t start, std::uint32_t length) {
    if (type == "fmt " && !format) {
      if (length < 16) throw LoadError({file + ": its format chunk is too short"});
      format = Format{le(start, 2), le(start + 2, 2), le(start + 4, 4), le(start + 12, 2), le(start + 14, 2)};
    } else if (type == "data" && !dataLength) {
      dataLength = length;
    }
  });
  if (!format || !dataLength) throw LoadError({file + ": has no " + (format ? "data" : "format") + " chunk"});
  const Format& f = *format;
  if (f.tag != 1 && f.tag != 3)
    throw LoadError({file + ": holds no PCM or float samples (format " + std::to_string(f.tag) + ")"});
  if (f.channels < 1 || f.channels > 8 || f.rate < 8000 || f.rate > 192000 || f.bits < 8 || f.bits > 64 ||
      f.bits % 8 != 0 || f.blockAlign != f.channels * f.bits / 8) {
    throw LoadError({file + ": has a sample format no sound has (" + std::to_string(f.channels) + " channels, " +
                     std::to_string(f.rate) + " Hz, " + std::to_string(f.bits) + " bits, " +
                     std::to_string(f.blockAlign) + " bytes a frame)"});
  }
  const std::uint32_t frames = *dataLength / f.blockAlign;  // whole frames: a torn last one is not heard
  if (frames > kMaxSoundSeconds * f.rate) {
    throw LoadError({file + ": is longer than the " + std::to_string(static_cast<int>(kMaxSoundSeconds)) +
                     " seconds a sound may last"});
  }
  return static_cast<double>(frames) / f.rate;
}

void checkMidi(const std::string& bytes, const std::string& file) {
  auto be = [&](std::size_t at, int size) { return number(bytes, at, size, true); };
  if (bytes.size() < 14 || bytes.compare(0, 4, "MThd") != 0 || be(4, 4) != 6) {
    throw LoadError({file + ": is not a MIDI file"});
  }
  std::uint32_t format = be(8, 2), announced = be(10, 2), division = be(12, 2);
  if (format > 2 || announced == 0 || announced > kMaxMidiTracks || division == 0 || division >= 0x8000) {
    throw LoadError({file + ": is not a MIDI file of format 0, 1 or 2 with 1 to " + std::to_string(kMaxMidiTracks) +
                     " tracks and ticks per quarter note"});
  }
  std::uint32_t tracks = 0, longest = 0;
  walkChunks(bytes, 14, false, file, [&](const std::string& type, std::size_t start, std::uint32_t length) {
    if (type != "MTrk")
      throw LoadError({file + ": holds a chunk that is no track at byte " + std::to_string(start - 8)});
    ++tracks;
    longest = std::max(longest, midiTrack(bytes, start, start + length, file + ": track " + std::to_string(tracks)));
  });
  if (tracks != announced) {
    throw LoadError(
        {file + ": announces " + std::to_string(announced) + " tracks but holds " + std::to_string(tracks)});
  }
  // Played in a loop, music that lasts no time would be started again and again for ever.
  if (longest == 0) throw LoadError({file + ": lasts no time (every event is at its first tick)"});
}

}  // namespace lumora
