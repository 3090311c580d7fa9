// The sound backend without what it needs: no output device, no soundfont for the music. And
// losing its output device while the game plays (SDL's dummy output, whose default device
// answers again at once): SDL's removal notice is fabricated and pushed through SDL's event
// queue, as SDL itself sends it.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "backend/audio/SdlAudio.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Widgets.h"
#include "game/Components.h"
#include "support/TestWorld.h"

namespace lumora {
namespace {

// Drives SdlAudio against a TestWorld: a test changes sources or sliders, runs a world frame,
// calls sync, and reads the outcome from the backend's list of starts, its volumes and its log.
// The helper here queues the removal notice that the next frames must act on, for a microphone if
// `capture` is set and for the output otherwise. The slider tests load both game scenes and sweep
// a slider from end to end. The SDL variables are set before the SdlAudio they are meant for is
// built, and they outlast the test that set them.
void pushDeviceRemoved(bool capture) {
  SDL_Event e{};
  e.type = SDL_AUDIODEVICEREMOVED;
  e.adevice.iscapture = capture;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Three of the four sources share explosion.wav, so the list of starts can't tell them apart; the
// count of sounding chunks and isPlaying show which of them survived the lost device.
TEST(AudioDevice, ARemovedDeviceIsOpenedAgainAndThePlayingLoopsStartOver) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  test::TestWorld w;
  w.load(R"({"objects": [
    {"name": "Mixer", "components": [{"type": "AudioMixer"}]},
    {"name": "Tune", "components": [{"type": "AudioSource", "clip": "menu.mid", "loop": true}]},
    {"name": "Engine", "components": [{"type": "AudioSource", "clip": "explosion.wav", "loop": true}]},
    {"name": "Bang", "components": [{"type": "AudioSource", "clip": "explosion.wav", "loop": false}]},
    {"name": "Again", "components": [{"type": "AudioSource", "clip": "explosion.wav", "loop": false}]}]})");
  // The return type is spelled out because a plain `auto` lambda would return a copy, and play()
  // on a copy would not reach the world.
  auto source = [&](const char* name) -> AudioSource& { return w.component<AudioSource>(name); };
  std::vector<std::string> fonts = SdlAudio::defaultSoundFonts();
  if (const char* extra = std::getenv("LUMORA_TEST_SOUNDFONT")) fonts.insert(fonts.begin(), extra);
  std::ostringstream log;
  SdlAudio audio(LUMORA_REAL_ASSETS, log, fonts);
  ASSERT_TRUE(audio.isOpen());
  ASSERT_TRUE(audio.hasMusic()) << "no General MIDI soundfont: install timgm6mb-soundfont";
  // The world goes first, so that sync sees the state this frame left behind.
  auto frame = [&] {
    w.frames(1);
    audio.sync(*w.world);
  };

  for (const char* name : {"Tune", "Engine", "Bang", "Again"}) source(name).play();
  frame();
  ASSERT_TRUE(audio.musicSounding());
  // Engine, Bang and Again; the music is not among the chunks.
  ASSERT_EQ(audio.soundingChunks(), 3);

  // A microphone going away is no concern of the output.
  pushDeviceRemoved(true);
  // Had the output been opened again, the loops would have started over and the list would be
  // longer than the first four.
  frame();
  EXPECT_EQ(audio.startedClips().size(), 4u);

  pushDeviceRemoved(false);
  // play() falls between the queued notice and the sync that follows it, so this new start must
  // not be lost along with the sounds that were cut off.
  source("Again").play();  // in the very frame the device goes
  // More than one frame, so that a loop started over in every frame would show as extra entries in
  // the list below.
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_TRUE(audio.isOpen());
  EXPECT_TRUE(audio.musicSounding()) << "the music plays again";
  EXPECT_EQ(audio.soundingChunks(), 2) << "the looping effect and the one-shot played again";
  // The first four are the starts of the opening frame. The last three follow the removal: Tune's
  // music, then one explosion each for Engine and Again, and none for Bang.
  EXPECT_EQ(audio.startedClips(),
            (std::vector<std::string>{"menu.mid", "explosion.wav", "explosion.wav", "explosion.wav", "menu.mid",
                                      "explosion.wav", "explosion.wav"}));
  EXPECT_FALSE(source("Bang").isPlaying()) << "the one-shot cut off is over, not playing forever";
  EXPECT_TRUE(source("Again").isPlaying());
  EXPECT_EQ(log.str(), "") << "a device that comes back is no news";

  // Playing goes on as before.
  source("Bang").play();
  frame();
  // Engine and Again still sound, and Bang makes three.
  EXPECT_EQ(audio.soundingChunks(), 3);
  source("Tune").stop();
  frame();
  EXPECT_FALSE(audio.musicSounding());
}

// Both cases share one world, but each builds its own SdlAudio and log, so starts and messages are
// counted from nothing each time.
TEST(AudioDevice, WithoutADeviceOrASoundfontWhatCanSoundStillDoes) {
  test::TestWorld w;
  w.load(R"({"objects": [
    {"name": "Tune", "components": [{"type": "AudioSource", "clip": "menu.mid", "loop": true}]},
    {"name": "Bang", "components": [{"type": "AudioSource", "clip": "explosion.wav", "loop": false}]}]})");
  struct Case {
    const char* driver;
    const char* soundFonts;  // SDL_SOUNDFONTS
    // The whole log after three frames, so a message repeated in each frame would fail the
    // comparison.
    std::string line;
    std::vector<std::string> started;
  };
  const std::vector<Case> cases = {
      {"bogus", "", "lumora: no audio (Audio target 'bogus' not available): the game plays silent\n", {}},
      {"dummy",
       "/no/such.sf2;/nor/this.sf3",
       "lumora: no usable General MIDI soundfont (looked for /no/such.sf2, /nor/this.sf3): the game plays without "
       "music\n",
       {"explosion.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    setenv("SDL_SOUNDFONTS", c.soundFonts, 1);
    std::ostringstream log;
    SdlAudio audio(LUMORA_REAL_ASSETS, log);
    w.component<AudioSource>("Tune").play();
    w.component<AudioSource>("Bang").play();
    for (int i = 0; i < 3; ++i) {
      w.frames(1);
      audio.sync(*w.world);
    }
    EXPECT_EQ(log.str(), c.line);
    EXPECT_EQ(audio.startedClips(), c.started);
    EXPECT_FALSE(audio.musicSounding());
    // Whatever started is still sounding, so the length of the list is also the count: 0 without a
    // device, 1 without a soundfont.
    EXPECT_EQ(audio.soundingChunks(), static_cast<int>(c.started.size()));
  }
  // Cleared before the defaults are asked for, and for the later tests, which need music and leave
  // SdlAudio to find its own soundfont.
  unsetenv("SDL_SOUNDFONTS");
  std::vector<std::string> fonts = SdlAudio::defaultSoundFonts();
  EXPECT_EQ(fonts.back(), "/usr/share/sounds/sf2/TimGM6mb.sf2") << "Debian's, unless named";
  // A set drops duplicates, so equal sizes mean that no path is listed twice.
  EXPECT_EQ(std::set<std::string>(fonts.begin(), fonts.end()).size(), fonts.size())
      << "FluidSynth's own default, where it is one of Debian's places, is tried once";
}

// The settings' volume slider on both tracks, moved a percent at a time: the music, the quietest
// source, is heard at every place right of the left end, and the left end silences everything.
TEST(AudioDevice, EveryPlaceOfTheVolumeSliderIsHeardAndItsLeftEndIsSilence) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (const char* scene : {"LumoraScene", "LumoraScene2"}) {
    SCOPED_TRACE(scene);
    test::TestWorld w(registerGameComponents, LUMORA_REAL_ASSETS);
    w.world->loadSceneNow(scene);
    std::ostringstream log;
    SdlAudio audio(LUMORA_REAL_ASSETS, log);
    ASSERT_TRUE(audio.hasMusic()) << "no General MIDI soundfont: install timgm6mb-soundfont";
    auto frame = [&] {
      w.frames(1);
      audio.sync(*w.world);
    };
    frame();
    // Nothing here calls play(): the scene has to start its own music.
    ASSERT_TRUE(audio.musicSounding());
    Slider& slider = w.component<Slider>("Slider");
    const AudioMixer* mixer = nullptr;
    // Takes the first object that carries a mixer.
    for (GameObject* o : w.world->objects())
      if (!mixer) mixer = o->get<AudioMixer>();
    ASSERT_TRUE(mixer);
    for (int percent = 0; percent <= 100; ++percent) {
      // Maps the percentage onto the slider's own range, whatever that is: on one from 2 to 6, 25
      // percent would be 3.
      slider.setValue(slider.minValue + (slider.maxValue - slider.minValue) * static_cast<float>(percent) / 100);
      frame();
      if (percent == 0) {
        EXPECT_EQ(mixer->volumeGain(), 0) << "the left end is silence";
        EXPECT_EQ(audio.musicVolume(), 0);
      } else {
        EXPECT_GT(audio.musicVolume(), 0) << "the music is heard at " << percent << "%";
      }
    }
  }
}

// Sweeps one slider at a time and compares two volumes in every frame: its own, which must be 0 at
// the left end only, and the other, which must not change at all.
TEST(AudioDevice, TheMusicAndEffectsSlidersAreEachHeardOverTheirWholeTravelAndMoveOnlyTheirOwn) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (const char* scene : {"LumoraScene", "LumoraScene2"}) {
    SCOPED_TRACE(scene);
    test::TestWorld w(registerGameComponents, LUMORA_REAL_ASSETS);
    w.world->loadSceneNow(scene);
    std::ostringstream log;
    SdlAudio audio(LUMORA_REAL_ASSETS, log);
    ASSERT_TRUE(audio.hasMusic()) << "no General MIDI soundfont: install timgm6mb-soundfont";
    auto frame = [&] {
      w.frames(1);
      audio.sync(*w.world);
    };
    AudioSource& click = w.component<AudioSource>("Click");
    click.loop = true;  // an effect sounding for as long as the test looks
    click.play();
    frame();
    ASSERT_TRUE(audio.musicSounding());
    // Without an effect sounding there would be no effect volume to follow through the sweeps.
    ASSERT_GT(audio.loudestEffectVolume(), 0);
    struct Case {
      const char* slider;
      bool music;  // which of the two it moves
    };
    for (const Case& c : {Case{"MusicSlider", true}, Case{"EffectsSlider", false}}) {
      SCOPED_TRACE(c.slider);
      Slider& slider = w.component<Slider>(c.slider);
      // Read before this slider moves, as the value to hold throughout the sweep. The first pass
      // leaves MusicSlider at 100 percent, so the second measures the music from there.
      const int otherAtFull = c.music ? audio.loudestEffectVolume() : audio.musicVolume();
      for (int percent = 0; percent <= 100; ++percent) {
        slider.setValue(slider.minValue + (slider.maxValue - slider.minValue) * static_cast<float>(percent) / 100);
        frame();
        const int own = c.music ? audio.musicVolume() : audio.loudestEffectVolume();
        if (percent == 0) {
          EXPECT_EQ(own, 0) << "the left end is silence";
        } else {
          EXPECT_GT(own, 0) << "heard at " << percent << "%";
        }
        // The volumes are whole numbers, so they can be compared exactly, at each of the 101
        // places.
        EXPECT_EQ(c.music ? audio.loudestEffectVolume() : audio.musicVolume(), otherAtFull) << "the other moved";
      }
    }
  }
}

}  // namespace
}  // namespace lumora
