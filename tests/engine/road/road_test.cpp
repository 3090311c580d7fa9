// The road: its centre line's geometry, the ground filled beside it, and what a car-sized trigger
// touches on it, beside it and across its edge.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/physics/Colliders.h"
#include "engine/road/Road.h"
#include "engine/road/Triangulate.h"
#include "support/Spy.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

// A 40 × 30 rectangle driven anticlockwise seen from above (so it turns left), corners rounded by 8.
const std::vector<Vec3> kRectangle{{0, 0, 0}, {40, 0, 0}, {40, 0, 30}, {0, 0, 30}};

// Adds up the triangles' areas without regard to their winding. Compared with a shape's known
// area, a gap makes the sum too small and an overlap or a triangle outside the shape makes it too
// large.
float areaOf(const std::vector<Vec3>& points, const std::vector<std::uint32_t>& triangles) {
  float sum = 0;
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    sum += std::fabs(signedArea2({points[triangles[i]], points[triangles[i + 1]], points[triangles[i + 2]]})) / 2;
  }
  return sum;
}

TEST(RoadPath, RoundsEachCornerByItsRadiusAndAnswersWhereThingsAre) {
  std::vector<std::string> problems;
  RoadPath path = RoadPath::build(kRectangle, {8, 8, 8, 8}, problems, 1);
  ASSERT_TRUE(problems.empty());
  const float pi = std::numbers::pi_v<float>;
  // The sides add up to 140. Each corner takes 8 off both sides it joins, 64 in all, and the four
  // quarter circles give back 2 * pi * 8, about 50.27, so the loop is about 126.27 long.
  EXPECT_NEAR(path.length(), 2 * (40 + 30) - 8 * 8 + 2 * pi * 8, 0.05f) << "straights plus four quarter circles";
  EXPECT_FLOAT_EQ(path.minRadius(), 8);
  EXPECT_EQ(path.turning(), -1) << "+x then +z is a left turn";

  struct Case {
    Vec3 place;
    float offset, distance;
  };
  // The loop starts where the first corner's bend begins: the first straight is a quarter circle in.
  const float quarter = 8 * pi / 2;
  // The first straight runs from x = 8 to x = 32, so x = 20 is 12 along it, at about 12.57 + 12 =
  // 24.57. The third place lies beside the side at x = 40: two bends, the whole 24 straight, then
  // 7 more from z = 8 to z = 15, about 56.13. It is 2 outside the loop, which is the right-hand
  // side when turning left.
  for (const Case& c : std::vector<Case>{
           {{20, 0, -2}, 2, quarter + 12}, {{20, 0, 3}, -3, quarter + 12}, {{42, 0, 15}, 2, 2 * quarter + 24 + 7}}) {
    RoadPath::Nearest n = path.nearest(c.place);
    EXPECT_NEAR(n.offset, c.offset, 1e-3f)
        << c.place.x << "," << c.place.z << ": positive is right of the driving direction";
    EXPECT_NEAR(n.distance, c.distance, 0.05f) << c.place.x << "," << c.place.z;
  }
  // Distances wrap around the loop in both directions, so a lap more or a lap less, even a
  // negative distance, gives the same place.
  for (float laps : {0.0f, 1.0f, -1.0f}) {
    RoadSample s = path.at(laps * path.length() + quarter + 12);
    EXPECT_NEAR(s.position.x, 20, 0.01f) << laps;
    EXPECT_NEAR(s.position.z, 0, 1e-3f) << laps;
  }
}

TEST(RoadPath, BadCentreLinesAreSaid) {
  struct Case {
    std::vector<Vec3> corners;
    std::vector<float> radii;
    const char* problem;
    bool empty;
  };
  // The first three leave no usable line, so the path comes back empty. A radius that is too large
  // is only reported: the path is still built.
  for (const Case& c : std::vector<Case>{
           {{{0, 0, 0}, {10, 0, 0}}, {1, 1}, "at least 3 corners", true},
           {kRectangle, {8, 8}, "one radius per corner", true},
           {{{0, 0, 0}, {0, 0, 0}, {10, 0, 5}}, {0, 0, 0}, "same place", true},
           {kRectangle, {8, 40, 8, 8}, "corner 1: radius 40", false},
       }) {
    std::vector<std::string> problems;
    RoadPath path = RoadPath::build(c.corners, c.radii, problems);
    // Each fault is reported once, with no follow-up problems, and the assertion also guards the
    // problems[0] below.
    ASSERT_EQ(problems.size(), 1u) << c.problem;
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    EXPECT_EQ(path.empty(), c.empty) << c.problem;
  }
  std::vector<std::string> problems;
  EXPECT_LE(RoadPath::build(kRectangle, {8, 40, 8, 8}, problems).minRadius(), 15.0f)
      << "reduced to fit half the short side";
}

TEST(Triangulate, FillsConcaveShapesAndFramesAroundAHoleExactly) {
  // An L, given clockwise: 3 × 1 plus 1 × 2.
  std::vector<Vec3> l{{0, 0, 0}, {0, 0, 3}, {1, 0, 3}, {1, 0, 1}, {3, 0, 1}, {3, 0, 0}};
  EXPECT_FLOAT_EQ(areaOf(l, triangulate(l)), 5);
  std::vector<Vec3> frame{{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}, points;
  // The call fills points, and the triangles index that list, not frame. If the hole were covered
  // as well, the area would be 400 instead of 395.
  auto triangles = triangulateWithHole(frame, l, points);
  EXPECT_NEAR(areaOf(points, triangles), 400 - 5, 1e-3f);
}

// A car-sized trigger dropped at a place: the names of what it touches there.
std::vector<std::string> touched(const Vec3& at, float headingDegrees = 90) {
  TestWorld w([](Registry& r) { r.add<Spy>("Spy"); });
  std::vector<std::string> log;
  // The spies write through this shared pointer, so it must be set before the world loads and
  // runs.
  Spy::log = &log;
  w.load(R"json({"objects": [
    {"name": "rata(Clone)", "components": [
      {"type": "Road", "corners": [[0,0,0], [40,0,0], [40,0,30], [0,0,30]], "radii": [8, 8, 8, 8], "width": 7,
       "verge": "rata(Clone)/Verge"},
      {"type": "MeshCollider"}],
     "children": [{"name": "Verge", "components": [{"type": "MeshCollider"}]}]},
    {"name": "Car", "components": [{"type": "BoxCollider", "size": [1.6, 1, 3.2], "center": [0, 0.45, 0], "isTrigger": true},
                                   {"type": "Spy"}]}]})json");
  Transform& car = w.object("Car").transform();
  car.setPosition(at);
  car.setRotation(Quat::euler({0, headingDegrees, 0}));
  // One frame is 1/60 s, shorter than the 0.02 s fixed step, so a single frame would run no step.
  // Three frames make 0.05 s, enough for two.
  w.frames(3);
  // At return log is destroyed before w, which was declared first. Detaching it here keeps the
  // world's teardown from reaching a dead vector.
  Spy::log = nullptr;
  std::vector<std::string> names;
  for (const std::string& line : log) {
    auto mark = line.find(".trigger ");
    // ".trigger " is 9 characters long, so what remains is the name of the other object. Repeats
    // are kept: an object reported twice would fail the comparisons below.
    if (mark != std::string::npos) names.push_back(line.substr(mark + 9));
  }
  // Makes the result independent of the order of contacts. Capitals sort before small letters, so
  // "Verge" comes before "rata(Clone)".
  std::sort(names.begin(), names.end());
  return names;
}

// The road reaches 3.5 either side of its centre line. Heading 90 lays the car along x, so it
// covers 0.8 either side in z: at z = 2 it ends at 2.8, still on the road, while at 3.5 it spans
// 2.7 to 4.3 and touches both. The first bend turns about (8, 8), so its middle is at 8 - 8 /
// sqrt(2), about 2.34. The corner at (-2, -2) is about 6.14 outside the centre line.
TEST(Road, OnTheRoadACarTouchesOnlyTheTrackAndOffItAlwaysTheGround) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(touched({20, 0, 0}), Names{"rata(Clone)"}) << "the middle of a straight";
  EXPECT_EQ(touched({20, 0, 2}), Names{"rata(Clone)"}) << "near an edge, still inside";
  EXPECT_EQ(touched({20, 0, 3.5f}), (Names{"Verge", "rata(Clone)"})) << "across the inner edge";
  EXPECT_EQ(touched({20, 0, 15}), Names{"Verge"}) << "inside the loop";
  EXPECT_EQ(touched({20, 0, -20}), Names{"Verge"}) << "outside it";
  EXPECT_EQ(touched({2.34f, 0, 2.34f}, 45), Names{"rata(Clone)"}) << "in the middle of a bend";
  EXPECT_EQ(touched({-2, 0, -2}, 45), Names{"Verge"}) << "where the bend cut the corner off";
}

TEST(Road, DrawsItsSurfaceLinesAndBanksAndSaysWhatIsMissing) {
  TestWorld w;
  w.load(R"json({"objects": [{"name": "rata(Clone)", "components": [
    {"type": "Road", "corners": [[0,0,0], [40,0,0], [40,0,30], [0,0,30]], "radii": [8, 8, 8, 8]}]}]})json");
  const Road& road = w.component<Road>("rata(Clone)");
  ASSERT_FALSE(road.mesh().empty());
  float top = 0;
  for (const MeshVertex& v : road.mesh()) {
    top = std::max(top, v.position.y);
    // Zero is allowed, so upright faces pass; only a face that looks down fails.
    EXPECT_GE(v.normal.y, 0) << "every face looks up";
  }
  EXPECT_FLOAT_EQ(top, road.bankHeight) << "the snowbanks rise to their height";
  // The scene leaves the collider out on purpose: the road still gets its mesh, and the gap is
  // told in the log.
  EXPECT_NE(w.log.str().find("has no MeshCollider"), std::string::npos) << w.log.str();
}

}  // namespace
}  // namespace lumora::test
