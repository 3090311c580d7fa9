// A one-shot sound stops playing by itself once its clip's length of game time has passed, as the
// window's backend hears it end, so that a run checked headless plays as it did in a window.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/AudioSource.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

TEST(AudioSource, AOneShotStopsAfterItsClipsLengthOfGameTimeAndNothingElseDoes) {
  struct Case {
    const char* what;
    std::string source;  // the AudioSource's fields
    double seconds;      // of game time after play()
    bool playing;
  };
  const Case cases[] = {
      {"a one-shot within its clip", R"("clip": "explosion.wav")", 1.5, true},
      {"a one-shot past its clip (1.6 s)", R"("clip": "explosion.wav")", 1.7, false},
      {"a looping sound", R"("clip": "click.wav", "loop": true)", 2, true},
      {"music, whose length is not read", R"("clip": "menu.mid")", 600, true},
      {"a sound that cannot be read", R"("clip": "no_such.wav")", 2, true},
  };
  for (const Case& c : cases) {
    TestWorld w({}, LUMORA_REAL_ASSETS);
    w.load(R"({"objects": [{"name": "Fx", "components": [{"type": "AudioSource", )" + c.source + "}]}]}");
    auto& source = w.component<AudioSource>("Fx");
    source.play();
    w.frames(static_cast<int>(c.seconds / kFrame));
    EXPECT_EQ(source.isPlaying(), c.playing) << c.what;
    EXPECT_EQ(source.ranOut(), !c.playing) << c.what;
  }
}

TEST(AudioSource, PlayedAgainAfterRunningOutItPlaysItsWholeLengthAgain) {
  TestWorld w({}, LUMORA_REAL_ASSETS);
  w.load(R"({"objects": [{"name": "Fx", "components": [{"type": "AudioSource", "clip": "click.wav"}]}]})");
  auto& source = w.component<AudioSource>("Fx");
  source.play();
  w.frames(static_cast<int>(0.1 / kFrame));
  ASSERT_FALSE(source.isPlaying());
  source.play();
  EXPECT_TRUE(source.isPlaying());
  EXPECT_FALSE(source.ranOut());
  w.frames(static_cast<int>(0.1 / kFrame));
  EXPECT_FALSE(source.isPlaying()) << "the click lasts 50 ms";
  EXPECT_EQ(source.timesPlayed(), 2);
  source.play();
  source.stop();
  EXPECT_FALSE(source.ranOut()) << "stopped, not run out";
}

}  // namespace
}  // namespace lumora::test
