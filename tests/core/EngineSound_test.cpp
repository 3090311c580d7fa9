// The car's engine sound: silent while the car waits at the start, then playing with a pitch
// and a level that rise with the speed multiplier, on both tracks' twins.
#include <gtest/gtest.h>

#include <string>

#include "core/BasicCar.h"
#include "core/CoreScene.h"
#include "engine/audio/AudioSource.h"

namespace lumora::test {
namespace {

// Builds one track's car with an engine sound, sets the multiplier by hand and reads the audio
// source after each step. The suffix picks the component names in the scene and Track picks the
// C++ type fetched from it, so the two must name the same track.
template <class Track>
void checkEngine(const std::string& suffix) {
  SCOPED_TRACE("track" + suffix);
  TestWorld w(registerGameComponents);
  w.load(R"js({"objects": [
    {"name": "SpeedNumber", "components": [{"type": "SpeedSettings)js" +
         suffix + R"js("}]},
    {"name": "SettingsButton", "components": [{"type": "SettingsMenu)js" +
         suffix + R"js("}]},
    {"name": "auto(Clone)", "components": [{"type": "BasicCar)js" +
         suffix + R"js("},
      {"type": "AudioSource", "clip": "engine.wav", "loop": true, "volume": 0},
      {"type": "EngineSound)js" +
         suffix + R"js(", "idlePitch": 0.5, "topPitch": 2, "quietVolume": 0.1,
       "loudVolume": 0.3, "halfwayMultiplier": 10}]}]})js");
  // The first of these steps also runs every start(). No run is switched on, so nothing but this
  // test changes the multiplier afterwards.
  fixedSteps(w, 5);
  auto& source = *w.object("auto(Clone)").get<AudioSource>();
  auto& car = *w.object("auto(Clone)").get<BasicCarT<Track>>();
  EXPECT_FALSE(source.isPlaying()) << "the car waits at the start";

  struct Step {
    float multiplier, pitch, volume;
  };
  // The expected values fit a share of m / (m + 10), with 10 the halfway multiplier. At 30 the
  // share is 0.75, so the pitch is 0.5 + 0.75 * 1.5 = 1.625 and the volume 0.1 + 0.75 * 0.2 =
  // 0.25.
  for (const Step& s : {Step{0.07f, 0.5103f, 0.1014f}, Step{10, 1.25f, 0.2f}, Step{30, 1.625f, 0.25f}}) {
    SCOPED_TRACE(s.multiplier);
    car.extravauhti = s.multiplier;
    fixedSteps(w, 1);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.pitch, s.pitch, 1e-3f);
    EXPECT_NEAR(source.volume, s.volume, 1e-3f);
  }
  // The count covers all three multipliers, so a sound restarted at each change of speed would
  // show here as 3.
  EXPECT_EQ(source.timesPlayed(), 1) << "one start for the whole run";
  car.extravauhti = 0;
  fixedSteps(w, 1);
  EXPECT_FALSE(source.isPlaying()) << "a car at rest is silent";
}

TEST(EngineSound, IsSilentAtTheStartAndRisesInPitchAndLevelWithTheSpeed) {
  checkEngine<Track1>("");
  checkEngine<Track2>("2");
}

}  // namespace
}  // namespace lumora::test
