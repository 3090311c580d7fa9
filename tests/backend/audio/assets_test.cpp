// The generated music and sounds (tools/make_music.py, tools/make_sounds.py): every clip the
// game names is there, has a sound header, and SDL2_mixer decodes it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "backend/audio/SdlAudio.h"
#include "engine/audio/AudioSource.h"
#include "support/TestWorld.h"

namespace lumora {
namespace {

// Checks each clip twice: the first two tests read the raw header bytes of the MIDI and WAV files,
// and the last plays every clip through SdlAudio on SDL's dummy driver. The two lists drive both
// levels, so a name added here is covered without touching a test. Joined, music first, they are
// also the order of starts the last test expects.
const char* const kMusic[] = {"menu.mid", "game.mid", "alternative.mid"};
const char* const kSounds[] = {"click.wav",  "start.wav",    "explosion.wav", "smash.wav",
                               "pickup.wav", "nearmiss.wav", "backfire.wav"};

// A file that can't be opened gives an empty string, so a missing clip fails the size checks under
// its own name.
std::string bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
// Big-endian, as MIDI stores its numbers: 00 00 00 06 reads as 6. The cast keeps a byte of 0x80 or
// more from being sign-extended over the bits already gathered. Nothing checks bounds, so `at + n`
// must lie within the string.
std::uint32_t be(const std::string& s, size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}
// Little-endian, as RIFF stores its numbers: taken from the last byte down, 44 AC 00 00 becomes
// 0xAC44, which is 44100.
std::uint32_t le(const std::string& s, size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

TEST(GeneratedAssets, MidiFilesHaveAHeaderAndEveryTrackTheyAnnounce) {
  for (const char* name : kMusic) {
    std::string f = bytes(std::string(LUMORA_REAL_ASSETS) + "/music/" + name);
    ASSERT_GE(f.size(), 14u) << name;
    EXPECT_EQ(f.substr(0, 4), "MThd") << name;
    EXPECT_EQ(be(f, 4, 4), 6u) << name;
    EXPECT_EQ(be(f, 8, 2), 1u) << name << ": type 1";
    size_t at = 14, tracks = 0;
    while (at + 8 <= f.size() && f.substr(at, 4) == "MTrk") {
      // A chunk is 8 bytes of id and length plus the length it states; one that claims too much
      // carries `at` past the end and fails the size check below.
      at += 8 + be(f, at + 4, 4);
      ++tracks;
    }
    EXPECT_EQ(at, f.size()) << name << ": chunks fill the file exactly";
    EXPECT_EQ(tracks, be(f, 10, 2)) << name;
    EXPECT_GE(tracks, 3u) << name << ": tempo, melody and at least one more part";
  }
}

TEST(GeneratedAssets, WavFilesAreMono16BitPcmAt44100) {
  for (const char* name : kSounds) {
    std::string f = bytes(std::string(LUMORA_REAL_ASSETS) + "/sounds/" + name);
    ASSERT_GE(f.size(), 44u) << name;
    EXPECT_EQ(f.substr(0, 4), "RIFF") << name;
    EXPECT_EQ(le(f, 4, 4) + 8, f.size()) << name;
    EXPECT_EQ(f.substr(8, 8), "WAVEfmt ") << name;
    EXPECT_EQ(le(f, 20, 2), 1u) << name << ": PCM";
    EXPECT_EQ(le(f, 22, 2), 1u) << name << ": mono";
    EXPECT_EQ(le(f, 24, 4), 44100u) << name;
    EXPECT_EQ(le(f, 34, 2), 16u) << name;
    EXPECT_EQ(f.substr(36, 4), "data") << name;
    EXPECT_GT(le(f, 40, 4), 44100u / 50) << name << ": at least 20 ms of sound";
  }
}

TEST(GeneratedAssets, TheMixerDecodesEveryClip) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  test::TestWorld w;
  std::string json = R"({"objects": [)";
  std::vector<std::string> clips(std::begin(kMusic), std::end(kMusic));
  clips.insert(clips.end(), std::begin(kSounds), std::end(kSounds));
  // Objects S0, S1 and so on, one per clip, so the index finds each source again when it is
  // played.
  for (size_t i = 0; i < clips.size(); ++i)
    json += std::string(i ? ", " : "") + R"({"name": "S)" + std::to_string(i) +
            R"(", "components": [{"type": "AudioSource", "clip": ")" + clips[i] + R"("}]})";
  w.load(json + "]}");
  std::vector<std::string> fonts = SdlAudio::defaultSoundFonts();
  if (const char* extra = std::getenv("LUMORA_TEST_SOUNDFONT")) fonts.insert(fonts.begin(), extra);
  std::ostringstream log;
  SdlAudio audio(LUMORA_REAL_ASSETS, log, fonts);
  for (size_t i = 0; i < clips.size(); ++i) {  // one at a time: music has one stream
    w.component<AudioSource>("S" + std::to_string(i)).play();
    w.frames(1);
    audio.sync(*w.world);
  }
  EXPECT_EQ(audio.startedClips(), clips);
  EXPECT_EQ(log.str(), "");
}

}  // namespace
}  // namespace lumora
