// The autopilot on a small rounded-rectangle road: at a steady pace it keeps the car on the road
// lap after lap, through the axis alone; reacting far too late at speed, it loses the road.
#include <gtest/gtest.h>

#include <cmath>

#include "app/Autopilot.h"
#include "core/BasicCar.h"
#include "game/Components.h"
#include "platform/road/Road.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

struct Drive {
  float worstOffset = 0;  ///< the farthest the car's centre strayed from the centre line
  float driven = 0;       ///< road units along the centre line
};

/// Drives `seconds` at a constant speed multiplier with the autopilot reacting `reaction` late.
Drive drive(float multiplier, double reaction, double seconds) {
  TestWorld w(registerGameComponents);
  w.load(R"json({"objects": [
    {"name": "rata(Clone)", "components": [
      {"type": "Road", "corners": [[0,0,0], [60,0,0], [60,0,40], [30,0,25], [0,0,40]], "radii": [10, 10, 10, 12, 10],
       "width": 7}]},
    {"name": "auto(Clone)", "position": [20, 0, 0], "rotation": [0, 90, 0], "components": [
      {"type": "BasicCar", "speed": 1, "turnSpeed": 28}]}]})json");
  w.component<BasicCar>("auto(Clone)").extravauhti = multiplier;
  const RoadPath& path = w.component<Road>("rata(Clone)").path();
  Autopilot pilot(reaction);
  Drive d;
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
  }
  return d;
}

TEST(Autopilot, KeepsTheCarOnTheRoadAtAPersonsReaction) {
  for (float multiplier : {5.0f, 15.0f}) {
    Drive d = drive(multiplier, Autopilot::kDefaultReaction, 30);
    EXPECT_LT(d.worstOffset, 3.5f - 0.8f) << "at " << multiplier << " units a second the car stays on the road";
    EXPECT_GT(d.driven, 0.9f * multiplier * 30) << "and goes round the right way";
  }
}

TEST(Autopilot, ReactingFarTooLateAtSpeedLosesTheRoad) { EXPECT_GT(drive(30, 1.0, 20).worstOffset, 3.5f); }

}  // namespace
}  // namespace lumora::test
