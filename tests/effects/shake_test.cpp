// The run's camera shake: radius 0 on the first step of every run, growth capped at 5.0000196
// whatever the number of sequences, the camera back at rest the frame after shakeOn goes 0, and
// left in place for any other value. Both twins behave alike.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "effects/shake.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GameObject.h"
#include "game/Components.h"
#include "support/TestWorld.h"
#include "support/TrackRig.h"

namespace lumora::test {
namespace {

constexpr float kCap = 5.00001955f;  // 500 additions of 0.01f to 0, the first value not below 5

template <class Track>
std::string typeName() {
  return "shake" + kTrackSuffix<Track>;
}

/// A camera "Cam" under "LUMORA", shaken by LUMORA's shake; `fields` is extra JSON for it.
template <class Track>
shakeT<Track>& load(TestWorld& w, const std::string& fields) {
  w.load(R"({"objects": [{"name": "LUMORA", "position": [10, 0, 0], "components": [{"type": ")" + typeName<Track>() +
         R"(", "camTransform": "LUMORA/Cam")" + fields +
         R"(}], "children": [{"name": "Cam", "position": [1, 2, 3]}]}]})");
  return w.component<shakeT<Track>>("LUMORA");
}

float offset(TestWorld& w) { return (w.object("Cam").transform().localPosition - Vec3{1, 2, 3}).length(); }

template <class Track>
void firstStepIsStillThenTheRadiusGrows() {
  TestWorld w(registerGameComponents);
  auto& s = load<Track>(w, R"(, "shakeAmount": 2, "shakeDelay": 0.05)");
  w.frames(2);
  s.shakeOn = 1;
  w.frames(1);  // the update starts the sequence; its first step runs at once
  EXPECT_EQ(w.object("Cam").transform().localPosition, (Vec3{1, 2, 3})) << typeName<Track>();
  EXPECT_EQ(s.Extrashake, 0.01f);
  for (int i = 0; i < 3; ++i) w.frames(1);  // 0.05 s later: the second step, radius 2 * 0.01
  EXPECT_GT(offset(w), 0) << typeName<Track>();
  EXPECT_LE(offset(w), 2 * 0.01f) << typeName<Track>();
  EXPECT_EQ(w.object("LUMORA").transform().localPosition, (Vec3{10, 0, 0})) << "only camTransform moves";
}

TEST(Shake, FirstStepOfARunHasRadiusZeroThenTheRadiusGrows) {
  firstStepIsStillThenTheRadiusGrows<Track1>();
  firstStepIsStillThenTheRadiusGrows<Track2>();
}

TEST(Shake, MultiplierStopsAtItsCapHoweverLongAndHoweverManySequencesRaiseIt) {
  TestWorld w(registerGameComponents);
  auto& s = load<Track1>(w, R"(, "shakeAmount": 0.7, "shakeDelay": 0.05, "shakeOn": 1)");
  w.frames(2);
  // Off for one frame while the sequence waits, then on again: a second sequence starts and
  // the waiting one goes on too.
  s.shakeOn = 0;
  w.frames(1);
  s.shakeOn = 1;
  float largest = 0;
  for (int i = 0; i < 1500; ++i) {
    w.frames(1);
    largest = std::max(largest, offset(w));
    ASSERT_LE(s.Extrashake, kCap);
  }
  EXPECT_EQ(s.Extrashake, kCap);
  EXPECT_LE(largest, 0.7f * kCap);
  EXPECT_GT(largest, 0.7f * 4) << "the radius did grow to near its cap";
}

template <class Track>
void restsWhenOffAndStaysPutOtherwise() {
  TestWorld w(registerGameComponents);
  auto& s = load<Track>(w, R"(, "shakeDelay": 0, "shakeOn": 0, "Extrashake": 3)");
  w.frames(1);
  EXPECT_EQ(s.Extrashake, 0) << "a start value is cleared by the first frame at rest";

  s.shakeOn = 1;
  w.frames(20);
  ASSERT_GT(offset(w), 0);
  s.shakeOn = 0;
  w.frames(1);
  EXPECT_EQ(w.object("Cam").transform().localPosition, (Vec3{1, 2, 3})) << typeName<Track>() << ": back at rest";
  EXPECT_EQ(s.Extrashake, 0);
  w.frames(5);
  EXPECT_EQ(w.object("Cam").transform().localPosition, (Vec3{1, 2, 3})) << "held there";

  s.shakeOn = 1;
  w.frames(1);
  EXPECT_EQ(offset(w), 0) << "the next run starts still again";
  w.frames(10);
  s.shakeOn = 0.5f;
  w.frames(1);
  Vec3 left = w.object("Cam").transform().localPosition;
  w.frames(10);
  EXPECT_EQ(w.object("Cam").transform().localPosition, left) << "any other value leaves the camera where it is";
  EXPECT_NE(left, (Vec3{1, 2, 3}));
}

TEST(Shake, HoldsTheCameraAtRestWhileOffAndLeavesItAloneForOtherValues) {
  restsWhenOffAndStaysPutOtherwise<Track1>();
  restsWhenOffAndStaysPutOtherwise<Track2>();
}

TEST(Shake, WithoutACameraShakesItsOwnObjectAroundThePlaceItHadWhenEnabled) {
  TestWorld w(registerGameComponents);
  w.load(R"({"objects": [{"name": "LUMORA", "position": [4, 5, 6],
                          "components": [{"type": "shake", "shakeAmount": 1, "shakeDelay": 0, "shakeOn": 1}]}]})");
  w.frames(50);
  Vec3 p = w.object("LUMORA").transform().localPosition;
  EXPECT_NE(p, (Vec3{4, 5, 6}));
  EXPECT_LE((p - Vec3{4, 5, 6}).length(), 0.5f);
  w.component<shake>("LUMORA").shakeOn = 0;
  w.frames(1);
  EXPECT_EQ(w.object("LUMORA").transform().localPosition, (Vec3{4, 5, 6}));
}

// The tracks' own shake at its cap moves the camera sideways by shakeAmount times the cap; the
// road under the middle of a 720-line picture moves by a few pixels, not a quarter of the road.
TEST(Shake, TheTracksShakeAtItsCapMovesThePictureByAFewPixels) {
  for (const char* track : {"LumoraScene", "LumoraScene2"}) {
    SCOPED_TRACE(track);
    TestWorld w(registerGameComponents, LUMORA_REAL_ASSETS);
    w.world->loadSceneNow(track);
    w.frames(1);
    const Camera* camera = Camera::main(*w.world);
    ASSERT_TRUE(camera);
    const Ray middle = camera->screenPointToRay({640, 360}, {1280, 720});
    ASSERT_LT(middle.direction.y, 0);
    const float distance = -middle.origin.y / middle.direction.y;  // to the ground under the middle
    const float halfHeight = distance * std::tan(camera->fieldOfView * std::numbers::pi_v<float> / 360);
    const float pixels = w.component<shake>("LUMORA").shakeAmount * kCap / halfHeight * 360;
    EXPECT_LE(pixels, 4.5f) << "pixels at the cap";
    EXPECT_GE(pixels, 1.0f) << "still a shake";
  }
}

}  // namespace
}  // namespace lumora::test
