// The 2D shake of one object: a new offset in the object's plane every shakeDelay seconds from
// the moment it is enabled, around the x and y it had then, with local z 0; it stops while the
// object is hidden and starts afresh, around the current place, when shown again.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/shakeStatic.h"
#include "engine/scene/GameObject.h"
#include "game/Components.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

struct Moves {
  std::vector<std::uint64_t> frames;  ///< frames in which the object moved
  bool inPlane = true;                ///< every place had local z 0
  float farthest = 0;                 ///< largest distance in x and y from `centre`
};

Moves watch(TestWorld& w, const std::string& object, Vec2 centre, int frames) {
  Moves m;
  Transform& t = w.object(object).transform();
  Vec3 last = t.localPosition;
  for (int i = 0; i < frames; ++i) {
    w.frames(1);
    Vec3 p = t.localPosition;
    if (p != last) m.frames.push_back(w.world->time().frameCount);
    m.inPlane = m.inPlane && p.z == 0;
    m.farthest = std::max(m.farthest, std::hypot(p.x - centre.x, p.y - centre.y));
    last = p;
  }
  return m;
}

TEST(ShakeStatic, MovesInItsPlaneAroundItsPlaceAtEnablingEveryDelay) {
  for (const char* type : {"shakeStatic", "shakeStatic2"}) {
    TestWorld w(registerGameComponents);
    w.load(R"({"objects": [{"name": "Snow", "position": [3, 4, 7],
                            "components": [{"type": ")" +
           std::string(type) + R"(", "shakeAmount": 2, "shakeDelay": 0.5}]}]})");
    Vec3 first = w.object("Snow").transform().localPosition;
    EXPECT_EQ(first.z, 0) << type << ": the first offset is made at once when enabled";
    EXPECT_LE(std::hypot(first.x - 3, first.y - 4), 2) << type;
    Moves m = watch(w, "Snow", {3, 4}, 100);
    EXPECT_EQ(m.frames, (std::vector<std::uint64_t>{30, 60, 90})) << type;
    EXPECT_TRUE(m.inPlane) << type;
    EXPECT_LE(m.farthest, 2) << type;
    EXPECT_GT(m.farthest, 0) << type;
  }
}

TEST(ShakeStatic, StopsWhileHiddenAndRestartsAroundItsCurrentPlaceWhenShown) {
  TestWorld w(registerGameComponents);
  w.load(
      R"({"objects": [{"name": "Rig", "components": [{"type": "shakeStatic", "camTransform": "Rig/Flake", "shakeAmount": 1, "shakeDelay": 0.5}],
                          "children": [{"name": "Flake", "position": [0, 0, 5]}]}]})");
  w.frames(40);
  GameObject& rig = w.object("Rig");
  rig.setActive(false);
  Vec3 atHiding = w.object("Flake").transform().localPosition;
  w.frames(100);
  EXPECT_EQ(w.object("Flake").transform().localPosition, atHiding) << "no steps while hidden";

  // Moved while hidden: showing takes the place it has then as the new centre.
  w.object("Flake").transform().localPosition = {10, 10, 3};
  rig.setActive(true);  // after frame 140: a fresh sequence, its first step at once
  Vec3 shown = w.object("Flake").transform().localPosition;
  EXPECT_NE(shown, (Vec3{10, 10, 3}));
  EXPECT_EQ(shown.z, 0);
  EXPECT_LE(std::hypot(shown.x - 10, shown.y - 10), 1);
  Moves m = watch(w, "Flake", {10, 10}, 70);
  EXPECT_EQ(m.frames, (std::vector<std::uint64_t>{170, 200})) << "one sequence, the old one gone";
  EXPECT_LE(m.farthest, 1);
  EXPECT_EQ(rig.transform().localPosition, (Vec3{0, 0, 0})) << "only camTransform moves";
}

}  // namespace
}  // namespace lumora::test
