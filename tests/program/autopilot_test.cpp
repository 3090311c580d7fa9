// The autopilot on a small rounded-rectangle road: at a steady pace it keeps the car on the road
// lap after lap, through the axis alone; reacting far too late at speed, it loses the road. With
// a first-time player's habits it holds whole keys, changed only as often as it glances.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/BasicCar.h"
#include "engine/road/Road.h"
#include "game/Components.h"
#include "program/Autopilot.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

struct Drive {
  float worstOffset = 0;           ///< the farthest the car's centre strayed from the centre line
  float driven = 0;                ///< road units along the centre line
  std::set<float> axisValues;      ///< every value the axis took
  int fewestFramesHeld = 1 << 30;  ///< the shortest time the axis stayed put between two changes
};

/// Drives `seconds` at a constant speed multiplier with the autopilot of `habits`.
Drive drive(float multiplier, const Autopilot::Habits& habits, double seconds) {
  TestWorld w(registerGameComponents);
  w.load(R"json({"objects": [
    {"name": "rata(Clone)", "components": [
      {"type": "Road", "corners": [[0,0,0], [60,0,0], [60,0,40], [30,0,25], [0,0,40]], "radii": [10, 10, 10, 12, 10],
       "width": 7}]},
    {"name": "auto(Clone)", "position": [20, 0, 0], "rotation": [0, 90, 0], "components": [
      {"type": "BasicCar", "speed": 1, "turnSpeed": 28}]}]})json");
  w.component<BasicCar>("auto(Clone)").extravauhti = multiplier;
  const RoadPath& path = w.component<Road>("rata(Clone)").path();
  Autopilot pilot(habits);
  // The axis follows its target within a frame, so that what it takes is what the driver chose.
  w.world->input().setAxisSettings("Horizontal", {1e6f, 1e6f, false});
  Drive d;
  float held = 0;
  int heldFrames = 0, changes = 0;
  float last = path.nearest(w.object("auto(Clone)").transform().position()).distance;
  for (int frame = 0; frame < seconds * 60; ++frame) {
    pilot.steer(*w.world, w.world->time().now);
    w.frames(1);
    RoadPath::Nearest n = path.nearest(w.object("auto(Clone)").transform().position());
    d.worstOffset = std::max(d.worstOffset, std::fabs(n.offset));
    float step = n.distance - last;
    if (step < -path.length() / 2) step += path.length();  // round the start
    d.driven += step;
    last = n.distance;
    float axis = w.world->input().axis("Horizontal");
    d.axisValues.insert(axis);
    ++heldFrames;
    if (axis != held) {
      if (changes++ > 0) d.fewestFramesHeld = std::min(d.fewestFramesHeld, heldFrames);
      held = axis;
      heldFrames = 0;
    }
  }
  return d;
}

TEST(Autopilot, KeepsTheCarOnTheRoadAtAPersonsReaction) {
  for (float multiplier : {5.0f, 15.0f}) {
    Drive d = drive(multiplier, {}, 30);
    EXPECT_LT(d.worstOffset, 3.5f - 0.8f) << "at " << multiplier << " units a second the car stays on the road";
    EXPECT_GT(d.driven, 0.9f * multiplier * 30) << "and goes round the right way";
  }
}

TEST(Autopilot, ReactingFarTooLateAtSpeedLosesTheRoad) { EXPECT_GT(drive(30, {1.0}, 20).worstOffset, 3.5f); }

TEST(Autopilot, AFirstTimePlayerHoldsWholeKeysChangedOnlyAtAGlanceAndKeepsToTheRoadWhenSlow) {
  Drive d = drive(5, Autopilot::kFirstRun, 30);
  EXPECT_EQ(d.axisValues, (std::set<float>{-1, 0, 1})) << "left, right or neither, and each of them";
  EXPECT_GE(d.fewestFramesHeld, 6) << "a glance every 0.1 s: never a change in between";
  EXPECT_LT(d.worstOffset, 3.5f - 0.8f);
  EXPECT_GT(d.driven, 0.9f * 5 * 30);
}

}  // namespace
}  // namespace lumora::test
