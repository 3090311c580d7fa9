// The car: the steering ramp of the arrows, motion and the two turns, the speed-up sequence of
// each level, and the lights decided once from the graphics level.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/BasicCar.h"
#include "core/CoreScene.h"
#include "core/SpeedSettings.h"
#include "settings/SettingsMenu.h"

namespace lumora::test {
namespace {

/// A scene with the speed level, the settings button and one car; `car` is extra JSON for the
/// car's component, `partners` replaces the speed level and the settings button when given.
std::string carScene(const std::string& car, const std::string& suffix = "", const std::string& partners = "") {
  std::string p = partners.empty()
                      ? R"({"name": "SpeedNumber", "components": [{"type": "SpeedSettings)" + suffix + R"("}]},
                           {"name": "SettingsButton", "components": [{"type": "SettingsMenu)" +
                            suffix + R"("}]},)"
                      : partners;
  return R"({"objects": [)" + p + R"js(
    {"name": "auto(Clone)", "components": [{"type": "BasicCar)js" +
         suffix + R"js(", "autonValot": "auto(Clone)/Lights")js" + car + R"(}], "children": [{"name": "Lights"}]}]})";
}

TEST(BasicCarSteering, RampsWithTheArrowsAndStraightensWithNeitherOrBoth) {
  struct Case {
    const char* what;
    float start;
    bool right, left;
    int steps;
    float expected;
  };
  for (const Case& c : std::vector<Case>{
           {"right from 0, one step short of full lock", 0, true, false, 24, 96},
           {"right from 0 reaches full lock after 25 steps", 0, true, false, 25, 100},
           {"and stays there", 0, true, false, 40, 100},
           {"left from 0 likewise", 0, false, true, 25, -100},
           {"right while steering left jumps to the first step", -40, true, false, 1, 4},
           {"left while steering right jumps to the first step", 40, false, true, 1, -4},
           {"neither straightens one step at a time", 40, false, false, 3, 28},
           {"neither straightens to 0", 40, false, false, 10, 0},
           {"both are neither", 40, true, true, 10, 0},
           {"neither from the left", -40, false, false, 10, 0},
           {"a remainder below one step is kept", 2, false, false, 5, 2},
           {"a negative remainder is kept, both arrows held", -3, true, true, 5, -3},
           {"a value off the grid straightens to its remainder", 10, false, false, 5, 2},
           {"the bound is tested before the step", 98, true, false, 2, 102},
       }) {
    TestWorld w(registerGameComponents);
    w.load(carScene(R"(, "Steering": )" + std::to_string(c.start) + R"(, "oikealle": )" + (c.right ? "true" : "false") +
                    R"(, "vasemmalle": )" + (c.left ? "true" : "false")));
    fixedSteps(w, c.steps);
    EXPECT_EQ(w.component<BasicCar>("auto(Clone)").Steering, c.expected) << c.what;
  }
}

TEST(BasicCarMotion, DrivesAlongItsOwnForwardAxisAndBothTurnsAddUpToTheRight) {
  // speed 10, turnSpeed 200: full steering (or a full axis) turns 1 degree per fixed step at
  // multiplier 1, and the car covers 0.2 units per step. It moves before it turns.
  struct Case {
    const char* what;
    float axis;
    float steering;  // held there by the arrow of its side (or none at 0)
    float extravauhti;
    float degreesPerStep;
    float distancePerStep;
  };
  for (const Case& c : std::vector<Case>{
           {"straight on", 0, 0, 1, 0, 0.2f},
           {"keyboard only", 1, 0, 1, 1, 0.2f},
           {"arrows only", 0, 100, 1, 1, 0.2f},
           {"keyboard and arrows add up", 1, 100, 1, 2, 0.2f},
           {"keyboard against arrows cancel", -1, 100, 1, 0, 0.2f},
           {"the multiplier scales speed and turn", 0, -100, 2, -2, 0.4f},
           {"multiplier 0 neither moves nor turns", 1, 100, 0, 0, 0},
       }) {
    TestWorld w(registerGameComponents);
    w.input.setAxisSettings("Horizontal", {1e9f, 1e9f, true});  // the axis jumps to its target
    w.input.setAxisTarget("Horizontal", c.axis);
    std::string arrows = c.steering > 0 ? R"(, "oikealle": true)" : c.steering < 0 ? R"(, "vasemmalle": true)" : "";
    w.load(carScene(R"(, "speed": 10, "turnSpeed": 200, "extravauhti": )" + std::to_string(c.extravauhti) +
                    R"(, "Steering": )" + std::to_string(c.steering) + arrows));
    const int steps = 10;
    fixedSteps(w, steps);

    Vec3 expected;
    for (int i = 0; i < steps; ++i) {
      double yaw = static_cast<float>(i) * c.degreesPerStep * M_PI / 180;
      expected += Vec3{float(std::sin(yaw)), 0, float(std::cos(yaw))} * c.distancePerStep;
    }
    const Transform& t = w.object("auto(Clone)").transform();
    Vec3 p = t.position(), f = t.forward();
    double yaw = steps * c.degreesPerStep * M_PI / 180;
    EXPECT_NEAR(p.x, expected.x, 1e-4) << c.what;
    EXPECT_NEAR(p.y, 0, 1e-6) << c.what;
    EXPECT_NEAR(p.z, expected.z, 1e-4) << c.what;
    EXPECT_NEAR(f.x, std::sin(yaw), 1e-5) << c.what << ": positive turns go right";
    EXPECT_NEAR(f.z, std::cos(yaw), 1e-5) << c.what;
    EXPECT_EQ(w.component<BasicCar>("auto(Clone)").horizontalInput, c.axis) << c.what;
  }
}

TEST(BasicCarMotion, IsDrawnMovingOnEveryFrameWhileItsPlaceMovesOnlyWithTheFixedSteps) {
  // 60 frames a second over 50 steps: the car's own place moves in 5 frames of 6, by a whole
  // step of 0.2 units; where it is drawn moves on every one of them, never ahead of it.
  TestWorld w(registerGameComponents);
  w.load(carScene(R"(, "speed": 10, "extravauhti": 1)"));
  w.frames(2);  // started and under way
  const GameObject& car = w.object("auto(Clone)");
  float drawnBefore = w.world->drawnPlacement(car).position.z;
  int stillFrames = 0;
  for (int frame = 3; frame <= 14; ++frame) {
    float placeBefore = car.transform().position().z;
    w.frames(1);
    const int steps = static_cast<int>(frame * 5 / 6);  // fixed steps owed after `frame` frames
    float place = car.transform().position().z, drawn = w.world->drawnPlacement(car).position.z;
    EXPECT_NEAR(place, 0.2f * static_cast<float>(steps), 1e-4) << "frame " << frame;
    EXPECT_GT(drawn, drawnBefore) << "frame " << frame;
    EXPECT_GE(drawn, place - 0.2f - 1e-4f) << "frame " << frame << ": at most a step behind";
    EXPECT_LE(drawn, place + 1e-4f) << "frame " << frame;
    if (place == placeBefore) ++stillFrames;
    drawnBefore = drawn;
  }
  EXPECT_EQ(stillFrames, 2) << "the logic itself steps at 50 Hz";
}

/// The values `extravauhti` took and the frames it took them in, over `frames` frames after
/// the run was switched on at `level` in frame 1 (so the car sees it in frame 2's fixed step).
struct Rise {
  std::vector<std::uint64_t> frames;
  std::vector<float> values;
};
template <class Track = Track1>
Rise speedUp(float level, bool playing, int frames) {
  TestWorld w(registerGameComponents);
  w.load(carScene(R"(, "extravauhti": 1)", Track::number == 1 ? "" : "2"));
  w.frames(1);  // every start() has run: the level reads the store there
  auto& speedLevel = w.component<SpeedSettingsT<Track>>("SpeedNumber");
  speedLevel.vaikeustaso = level;
  speedLevel.playing = playing;
  auto& car = w.component<BasicCarT<Track>>("auto(Clone)");
  Rise r;
  float last = car.extravauhti;
  for (int i = 0; i < frames; ++i) {
    w.frames(1);
    if (car.extravauhti != last) {
      last = car.extravauhti;
      r.frames.push_back(w.world->time().frameCount);
      r.values.push_back(last);
    }
  }
  return r;
}

TEST(BasicCarSpeedUp, EachLevelAddsItsIncrementAtOnceAndAfterEveryTenthOfASecond) {
  struct Case {
    float level;
    float increment;
  };
  for (const Case& c : std::vector<Case>{{1, 0.04f}, {2, 0.07f}, {3, 0.125f}, {4, 0.25f}}) {
    for (const Rise& r : {speedUp<Track1>(c.level, true, 24), speedUp<Track2>(c.level, true, 24)}) {
      // Started in frame 2's fixed step at 2/60 s; each wait of 0.1 s ends in the frame 6 later.
      EXPECT_EQ(r.frames, (std::vector<std::uint64_t>{2, 8, 14, 20})) << "level " << c.level;
      float expected = 1;
      for (float v : r.values) {
        expected += c.increment;
        EXPECT_EQ(v, expected) << "level " << c.level;
      }
    }
  }
}

TEST(BasicCarSpeedUp, NoSequenceWithoutARunOrForALevelOutsideOneToFourOrNotWhole) {
  struct Case {
    const char* what;
    float level;
    bool playing;
  };
  for (const Case& c : std::vector<Case>{
           {"waiting for the run", 3, false},
           {"level 0", 0, true},
           {"level 5", 5, true},
           {"level 7", 7, true},
           {"level 2.5", 2.5f, true},
           {"level -1", -1, true},
           {"level NaN", std::numeric_limits<float>::quiet_NaN(), true},
       }) {
    EXPECT_TRUE(speedUp(c.level, c.playing, 30).frames.empty()) << c.what;
  }
}

TEST(BasicCarSpeedUp, StartsAtMostOneSequencePerCar) {
  TestWorld w(registerGameComponents);
  w.load(carScene(R"(, "extravauhti": 1)"));
  w.frames(1);
  auto& level = w.component<SpeedSettings>("SpeedNumber");
  auto& car = w.component<BasicCar>("auto(Clone)");
  level.vaikeustaso = 1;
  level.playing = true;
  w.frames(3);
  // A second run seen by the same car, even at another level, starts nothing new.
  level.playing = false;
  w.frames(1);
  level.vaikeustaso = 4;
  level.playing = true;
  w.frames(25);  // up to frame 30: the level-1 increments of frames 2, 8, 14, 20 and 26 only
  float expected = 1;
  for (int i = 0; i < 5; ++i) expected += 0.04f;
  EXPECT_EQ(car.extravauhti, expected);
}

TEST(BasicCarLights, HiddenOnlyWhenTheGraphicsLevelIsExactlyOneWhenTheCarIsMade) {
  struct Case {
    const char* what;
    std::string settings;  // the settings button object, or nothing
    bool lightsShown;
    float saved = 0;  // "isHighSave": the settings menu applies it at its start, so scene and store agree
  };
  const std::string level = R"({"name": "SpeedNumber", "components": [{"type": "SpeedSettings"}]},)";
  for (const Case& c : std::vector<Case>{
           {"low graphics", R"({"name": "SettingsButton", "components": [{"type": "SettingsMenu", "isHigh": 1}]},)",
            false, 1},
           {"high graphics", R"({"name": "SettingsButton", "components": [{"type": "SettingsMenu", "isHigh": 0}]},)",
            true},
           {"another value", R"({"name": "SettingsButton", "components": [{"type": "SettingsMenu", "isHigh": 0.5}]},)",
            true, 0.5f},
           {"the other track's settings",
            R"({"name": "SettingsButton", "components": [{"type": "SettingsMenu2", "isHigh": 1}]},)", true},
           {"a settings button without settings", R"({"name": "SettingsButton"},)", true},
           {"no settings button", "", true},
       }) {
    TestWorld w(registerGameComponents);
    w.store->writeFloat("isHighSave", c.saved);
    w.load(carScene(R"(, "speed": 10, "extravauhti": 1)", "", level + c.settings));
    fixedSteps(w, 3);
    EXPECT_EQ(w.object("Lights").activeSelf(), c.lightsShown) << c.what;
    EXPECT_NEAR(w.object("auto(Clone)").transform().position().z, 0.6f, 1e-5) << c.what << ": the car drives";
  }

  // The car decides once: a later change of the setting leaves its lights as they are.
  TestWorld w(registerGameComponents);
  w.store->writeFloat("isHighSave", 1);
  w.load(carScene("", "",
                  level + R"({"name": "SettingsButton", "components": [{"type": "SettingsMenu", "isHigh": 1}]},)"));
  w.frames(1);
  w.component<SettingsMenu>("SettingsButton").isHigh = 0;
  w.frames(5);
  EXPECT_FALSE(w.object("Lights").activeSelf());
}

TEST(BasicCar, WithoutTheSpeedLevelObjectDrivesAndSteersButNeverSpeedsUp) {
  for (const std::string& partners :
       {std::string(R"({"name": "SpeedNumber"},)"), std::string(R"({"name": "Other"},)"),
        std::string(R"({"name": "SpeedNumber", "components": [{"type": "SpeedSettings2"}]},)")}) {
    TestWorld w(registerGameComponents);
    w.load(carScene(R"(, "speed": 10, "turnSpeed": 200, "extravauhti": 1, "oikealle": true)", "", partners));
    fixedSteps(w, 30);
    auto& car = w.component<BasicCar>("auto(Clone)");
    EXPECT_EQ(car.Steering, 100) << partners;
    EXPECT_EQ(car.extravauhti, 1) << partners;
    EXPECT_GT(w.object("auto(Clone)").transform().position().z, 5) << partners;
  }
}

}  // namespace
}  // namespace lumora::test
