// The sound backend on SDL's dummy output: real SDL2_mixer playback that nobody hears, followed
// through the backend's record of started clips and the mixer's own state.

#include "backend/audio/SdlAudio.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace lumora {
namespace {

using test::TestWorld;

// Debian's soundfonts, after one named by LUMORA_TEST_SOUNDFONT (a soundfont kept elsewhere).
std::vector<std::string> soundFonts() {
  std::vector<std::string> fonts = SdlAudio::defaultSoundFonts();
  if (const char* extra = std::getenv("LUMORA_TEST_SOUNDFONT")) fonts.insert(fonts.begin(), extra);
  return fonts;
}

int lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }

  // A world with a mixer and the named sources: {"name", "clip", loop}.
  void load(std::initializer_list<std::tuple<const char*, const char*, bool>> sources) {
    std::string json = R"({"objects": [{"name": "Mixer", "components": [{"type": "AudioMixer"}]})";
    for (auto [name, clip, loop] : sources)
      json += std::string(R"(, {"name": ")") + name + R"(", "components": [{"type": "AudioSource", "clip": ")" + clip +
              R"(", "loop": )" + (loop ? "true" : "false") + "}]}";
    w.load(json + "]}");
  }
  AudioSource& source(const char* name) { return w.component<AudioSource>(name); }
  AudioMixer& mixer() { return w.component<AudioMixer>("Mixer"); }
  void frame(SdlAudio& audio) {
    w.frames(1);
    audio.sync(*w.world);
  }

  TestWorld w{{}, LUMORA_REAL_ASSETS};  // the clips the backend plays, whose lengths the sources read
  std::ostringstream log;
};

TEST_F(SdlAudioTest, OpensTheDummyDeviceQuietlyOrGoesSilentWithOneWarning) {
  {
    SdlAudio audio(LUMORA_REAL_ASSETS, log, soundFonts());
    EXPECT_TRUE(audio.isOpen());
    EXPECT_TRUE(audio.hasMusic()) << "no General MIDI soundfont: install timgm6mb-soundfont";
    EXPECT_EQ(log.str(), "");
  }
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  load({{"Fx", "click.wav", true}, {"Tune", "menu.mid", true}});
  SdlAudio silent(LUMORA_REAL_ASSETS, log, soundFonts());
  source("Fx").play();
  source("Tune").play();
  for (int i = 0; i < 3; ++i) frame(silent);
  EXPECT_FALSE(silent.isOpen());
  EXPECT_EQ(lines(log.str()), 1) << log.str();
  EXPECT_NE(log.str().find("lumora: "), std::string::npos);
  EXPECT_TRUE(silent.startedClips().empty());
  EXPECT_EQ(silent.musicVolume(), -1);
  EXPECT_TRUE(source("Fx").isPlaying()) << "the game's state is left alone";
}

TEST_F(SdlAudioTest, EachPlayStartsTheClipOnceAndStopSilencesIt) {
  load({{"Fx", "explosion.wav", true}, {"Other", "click.wav", true}});
  SdlAudio audio(LUMORA_REAL_ASSETS, log, soundFonts());
  frame(audio);
  EXPECT_TRUE(audio.startedClips().empty());

  source("Fx").play();
  frame(audio);
  frame(audio);
  EXPECT_EQ(audio.startedClips(), std::vector<std::string>{"explosion.wav"});
  EXPECT_EQ(audio.soundingChunks(), 1);

  source("Fx").play();  // again while playing: from the top, still one channel
  source("Other").play();
  frame(audio);
  EXPECT_EQ(audio.startedClips(), (std::vector<std::string>{"explosion.wav", "explosion.wav", "click.wav"}));
  EXPECT_EQ(audio.soundingChunks(), 2);

  source("Fx").stop();
  frame(audio);
  EXPECT_EQ(audio.soundingChunks(), 1);
  w.world->destroy(w.object("Other"));
  frame(audio);
  EXPECT_EQ(audio.soundingChunks(), 0);
  EXPECT_EQ(audio.startedClips().size(), 3u);
  EXPECT_EQ(log.str(), "");
}

TEST_F(SdlAudioTest, HiddenSourcesFallSilentAndDoNotReplayWhenShownAgain) {
  load({{"Fx", "explosion.wav", true}});
  SdlAudio audio(LUMORA_REAL_ASSETS, log, soundFonts());
  source("Fx").play();
  frame(audio);
  w.object("Fx").setActive(false);
  frame(audio);
  EXPECT_EQ(audio.soundingChunks(), 0);
  w.object("Fx").setActive(true);
  frame(audio);
  EXPECT_EQ(audio.startedClips().size(), 1u);
  source("Fx").play();
  frame(audio);
  EXPECT_EQ(audio.startedClips().size(), 2u);
  EXPECT_EQ(audio.soundingChunks(), 1);
}

TEST_F(SdlAudioTest, AOneShotStopsPlayingWhenItsClipEnds) {
  load({{"Fx", "click.wav", false}});
  SdlAudio audio(LUMORA_REAL_ASSETS, log, soundFonts());
  source("Fx").play();
  frame(audio);
  ASSERT_EQ(audio.startedClips().size(), 1u);
  // The dummy device drains in real time: a 50 ms clip ends well inside this bound. The source
  // stops after 50 ms of game time, and what still sounds of it then plays out.
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((source("Fx").isPlaying() || audio.soundingChunks() > 0) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    frame(audio);
  }
  EXPECT_FALSE(source("Fx").isPlaying());
  EXPECT_EQ(audio.soundingChunks(), 0);
  EXPECT_EQ(source("Fx").timesPlayed(), 1);
}

TEST_F(SdlAudioTest, MusicPlaysOneStreamAtTheMixersVolume) {
  load({{"Menu", "menu.mid", true}, {"Game", "game.mid", true}});
  SdlAudio audio(LUMORA_REAL_ASSETS, log, soundFonts());
  ASSERT_TRUE(audio.hasMusic());
  source("Menu").play();
  frame(audio);
  EXPECT_TRUE(audio.musicSounding());
  struct Case {
    float db;
    int volume;
  };
  for (Case c : {Case{0, 128}, Case{-80, 0}, Case{-6.0206f, 64}, Case{-200, 0}, Case{20, 128}}) {
    mixer().setFloat("volume", c.db);
    frame(audio);
    EXPECT_EQ(audio.musicVolume(), c.volume) << c.db << " dB";
  }
  mixer().setFloat("volume", 0);
  source("Menu").volume = 0.5f;
  frame(audio);
  EXPECT_EQ(audio.musicVolume(), 64);

  source("Game").play();  // takes the one stream over
  frame(audio);
  source("Menu").stop();  // no longer owns the stream: the game's music goes on
  frame(audio);
  EXPECT_TRUE(audio.musicSounding());
  EXPECT_EQ(audio.musicVolume(), 128);
  source("Game").stop();
  frame(audio);
  EXPECT_FALSE(audio.musicSounding());
  EXPECT_EQ(audio.startedClips(), (std::vector<std::string>{"menu.mid", "game.mid"}));
  EXPECT_EQ(log.str(), "");
}

TEST_F(SdlAudioTest, TheMusicDucksUnderACrashAndWhilePausedThenComesBackGently) {
  w.load(R"({"objects": [{"name": "Mixer", "components": [{"type": "AudioMixer"}]},
    {"name": "Music", "components": [{"type": "AudioSource", "clip": "game.mid", "loop": true}]},
    {"name": "Click", "components": [{"type": "AudioSource", "clip": "click.wav", "loop": true}]},
    {"name": "Crash", "components": [{"type": "AudioSource", "clip": "explosion.wav", "loop": true, "duckMusic": 9}]}]})");
  SdlAudio audio(LUMORA_REAL_ASSETS, log, soundFonts());
  ASSERT_TRUE(audio.hasMusic());
  source("Music").play();
  source("Click").play();
  frame(audio);
  EXPECT_EQ(audio.musicVolume(), 128) << "an ordinary effect leaves the music alone";

  source("Crash").play();
  frame(audio);
  EXPECT_FLOAT_EQ(audio.musicDuckDb(), 9);
  EXPECT_EQ(audio.musicVolume(), 45);  // 128 at -9 dB
  source("Crash").stop();
  frame(audio);
  EXPECT_GT(audio.musicVolume(), 45);
  EXPECT_LT(audio.musicVolume(), 64) << "back over a few tenths of a second, not at once";
  w.frames(30);  // half a second
  audio.sync(*w.world);
  EXPECT_EQ(audio.musicVolume(), 128);

  audio.setPaused(true);
  EXPECT_EQ(audio.musicVolume(), 32);  // 128 at -12 dB
  EXPECT_EQ(audio.pausedChunks(), 1) << "the click holds";
  EXPECT_TRUE(audio.musicSounding());
  audio.setPaused(false);
  EXPECT_EQ(audio.musicVolume(), 128);
  EXPECT_EQ(audio.pausedChunks(), 0);
  EXPECT_EQ(log.str(), "");
}

TEST_F(SdlAudioTest, AMissingClipOrSoundfontIsOneWarning) {
  load({{"Gone", "no-such.wav", false}, {"Tune", "menu.mid", true}, {"Fx", "click.wav", true}});
  SdlAudio audio(LUMORA_REAL_ASSETS, log, {"/no/such/font.sf2"});
  EXPECT_FALSE(audio.hasMusic());
  EXPECT_EQ(lines(log.str()), 1) << log.str();
  for (int i = 0; i < 3; ++i) {
    source("Gone").play();
    source("Tune").play();
    frame(audio);
  }
  source("Fx").play();
  frame(audio);
  EXPECT_EQ(lines(log.str()), 2) << log.str();
  EXPECT_NE(log.str().find("no-such.wav"), std::string::npos);
  EXPECT_EQ(audio.startedClips(), std::vector<std::string>{"click.wav"}) << "effects still play";
  EXPECT_FALSE(audio.musicSounding());
}

/// A PCM WAV file of `frames` frames of silence; `claimed` (when not 0) is the length its data
/// chunk says it has.
std::string wav(int channels, int rate, int bits, std::uint32_t frames, std::uint32_t claimed = 0) {
  auto le = [](std::uint32_t v, int size) {
    std::string out;
    for (int i = 0; i < size; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
    return out;
  };
  std::uint32_t block = static_cast<std::uint32_t>(channels * bits / 8), length = frames * block;
  std::string body = "WAVEfmt " + le(16, 4) + le(1, 2) + le(channels, 2) + le(rate, 4) + le(rate * block, 4) +
                     le(block, 2) + le(bits, 2) + "data" + le(claimed ? claimed : length, 4) +
                     std::string(length, '\0');
  return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

/// A MIDI file of format 0 with one track of these events (each a delta time and its bytes),
/// closed by an end-of-track event one tick later.
std::string midi(const std::string& events) {
  std::string track = events + std::string("\x01\xFF\x2F\x00", 4);
  auto be = [](std::uint32_t v, int size) {
    std::string out;
    for (int i = size - 1; i >= 0; --i) out += static_cast<char>(v >> (8 * i) & 0xFF);
    return out;
  };
  return "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(480, 2) + "MTrk" +
         be(static_cast<std::uint32_t>(track.size()), 4) + track;
}

// Clip files as a damaged or hostile assets folder can have them: each is one line, once, and
// silence, and the game's other clips still play. Files that never end (/dev/zero) or never
// answer (a pipe) are not read at all.
TEST_F(SdlAudioTest, ADamagedOrHostileClipFileIsOneLineAndSilence) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const fs::path sounds = dir.path() / "sounds", music = dir.path() / "music";
  fs::create_directories(sounds);
  fs::create_directories(music);
  const fs::path real = LUMORA_REAL_ASSETS;
  fs::copy_file(real / "sounds" / "click.wav", sounds / "click.wav");
  auto cut = [](const fs::path& from, const fs::path& to, double share) {
    fs::copy_file(from, to);
    fs::resize_file(to, static_cast<std::uintmax_t>(static_cast<double>(fs::file_size(to)) * share));
  };

  fs::create_directory(music / "folder.mid");
  fs::create_symlink("/dev/zero", music / "zero.mid");
  fs::create_symlink("/dev/zero", sounds / "zero.wav");
  ASSERT_EQ(mkfifo((sounds / "pipe.wav").c_str(), 0600), 0);
  std::ofstream(sounds / "huge.wav").close();
  fs::resize_file(sounds / "huge.wav", (std::uintmax_t(32) << 20) + 1);  // sparse: no disk used
  fs::copy_file(real / "music" / "menu.mid", sounds / "tune.wav");
  fs::copy_file(real / "sounds" / "click.wav", music / "click.mid");
  cut(real / "music" / "menu.mid", music / "short.mid", 0.5);
  std::ofstream(music / "empty.mid").close();
  auto write = [](const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; };
  write(sounds / "claims4GB.wav", wav(1, 44100, 16, 1, 0xFFFFFFF0u));  // SDL would allocate what it claims
  write(sounds / "at1Hz.wav", wav(1, 1, 16, 4));  // SDL would stretch it 44100 times for the device
  write(sounds / "anHour.wav", wav(1, 8000, 8, 8000 * 61));
  // FluidSynth reads a file only as it plays it: a looping one it cannot read, or one that lasts
  // no time, it would start again and again without end, holding the game up.
  write(music / "cutNote.mid", midi(std::string("\x00\x90\x3C", 3)));
  write(music / "noTime.mid", midi(std::string("\x00\x90\x3C\x40", 4)).replace(22, 1, std::string(1, '\0')));
  write(music / "escape.mid", midi(std::string("\x00\xF7\x00", 3)));  // found by fuzzing
  write(music / "tempo0.mid", midi(std::string("\x00\xFF\x51\x03\x00\x00\x00\x00\x90\x3C\x40", 11)));

  struct Case {
    const char* clip;
    std::string why;  // what the line gives in parentheses
  };
  const std::string s = sounds.string() + "/", m = music.string() + "/";
  const std::vector<Case> cases = {
      {"folder.mid", m + "folder.mid: is a folder, not a file"},
      {"zero.mid", m + "zero.mid: is not a regular file"},
      {"zero.wav", s + "zero.wav: is not a regular file"},
      {"pipe.wav", s + "pipe.wav: is not a regular file"},
      {"huge.wav", s + "huge.wav: is 33554433 bytes, more than the 33554432 a data file may have"},
      {"missing.wav", s + "missing.wav: cannot be read (no such file in sounds)"},
      {"tune.wav", s + "tune.wav: is not a WAV file"},
      {"click.mid", m + "click.mid: is not a MIDI file"},
      {"empty.mid", m + "empty.mid: is not a MIDI file"},
      {"short.mid", m + "short.mid: is cut short"},
      {"cutNote.mid", m + "cutNote.mid: track 1 at byte 29: an event runs past the end of its track"},
      {"noTime.mid", m + "noTime.mid: lasts no time"},
      {"escape.mid", m + "escape.mid: track 1 at byte 24: an event the player cannot read"},
      {"tempo0.mid", m + "tempo0.mid: track 1 at byte 26: a tempo of 0"},
      {"claims4GB.wav", s + "claims4GB.wav: is cut short (a chunk at byte 36 runs past its end)"},
      {"at1Hz.wav", s + "at1Hz.wav: has a sample format no sound has (1 channels, 1 Hz, 16 bits, 2 bytes a frame)"},
      {"anHour.wav", s + "anHour.wav: is longer than the 60 seconds a sound may last"},
      {"../sounds/click.wav", "\"../sounds/click.wav\" is not a plain file name"},
  };
  for (const Case& c : cases) {
    TestWorld world;
    world.load(std::string(R"({"objects": [{"name": "Bad", "components": [{"type": "AudioSource", "loop": true}]},
        {"name": "Good", "components": [{"type": "AudioSource", "clip": "click.wav", "loop": true}]}]})"));
    // Set from code: the loader refuses such names in files.
    world.component<AudioSource>("Bad").clip = c.clip;
    std::ostringstream warnings;
    SdlAudio audio(dir.path(), warnings, soundFonts());
    ASSERT_TRUE(audio.hasMusic()) << "no General MIDI soundfont: install timgm6mb-soundfont";
    for (int i = 0; i < 3; ++i) {
      world.component<AudioSource>("Bad").play();
      world.frames(1);
      audio.sync(*world.world);
    }
    world.component<AudioSource>("Good").play();
    world.frames(1);
    audio.sync(*world.world);
    const std::string line = warnings.str();
    const std::string start = "lumora: cannot play " + std::string(c.clip) + " (" + c.why;
    EXPECT_EQ(line.rfind(start, 0), 0u) << c.clip << ": " << line;
    EXPECT_EQ(lines(line), 1) << c.clip << ": " << line;
    EXPECT_EQ(audio.startedClips(), std::vector<std::string>{"click.wav"}) << c.clip;
    EXPECT_FALSE(audio.musicSounding()) << c.clip;
  }
}

}  // namespace
}  // namespace lumora
