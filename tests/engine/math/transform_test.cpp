// The frame and angle conventions every moving thing relies on: left-handed, y up, Euler
// degrees applied z then x then y, positive y turns to the right.
#include <gtest/gtest.h>

#include "engine/math/Geometry.h"
#include "engine/scene/Camera.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

void expectNear(const Vec3& a, const Vec3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-5) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5) << what;
}

TEST(Quat, FollowsTheWorldFrameConventions) {
  expectNear(Quat::euler(0, 90, 0) * Vec3::forward(), Vec3::right(), "+90 about y turns forward to the right");
  expectNear(Quat::euler(90, 0, 0) * Vec3::forward(), -Vec3::up(), "+90 about x pitches forward down");
  expectNear(Quat::euler(0, 0, 90) * Vec3::right(), Vec3::up(), "+90 about z rolls right up");
  // z first, then x, then y: roll the right axis up, then turning about y leaves it up.
  expectNear(Quat::euler(0, 90, 90) * Vec3::right(), Vec3::up(), "z is applied before y");
  expectNear(Quat::euler(90, 90, 0) * Vec3::forward(), -Vec3::up(), "x is applied before y");
}

TEST(Quat, EulerAnglesReadBackAndBlendStaysUnit) {
  for (Vec3 e : {Vec3{10, 20, 30}, Vec3{0, 270, 0}, Vec3{350, 5, 180}}) {
    Quat q = Quat::euler(e);
    Quat back = Quat::euler(q.eulerAngles());
    expectNear(back * Vec3::forward(), q * Vec3::forward(), "forward after a round trip");
    expectNear(back * Vec3::up(), q * Vec3::up(), "up after a round trip");
  }
  Quat a = Quat::euler(0, 0, 0), b = Quat::euler(0, 90, 0);
  expectNear(nlerp(a, b, 0.5f) * Vec3::forward(), Vec3{0.7071068f, 0, 0.7071068f}, "halfway");
  expectNear(nlerp(a, b, 7.0f) * Vec3::forward(), Vec3::right(), "factor clamped to 1");
  expectNear(nlerp(a, b, -1.0f) * Vec3::forward(), Vec3::forward(), "factor clamped to 0");
}

TEST(Transform, TranslatesAndRotatesInItsOwnFrameOrTheWorlds) {
  TestWorld w;
  GameObject& parent = w.world->createObject("parent");
  parent.transform().localPosition = {10, 0, 0};
  parent.transform().localRotation = Quat::euler(0, 90, 0);
  GameObject& car = w.world->createObject("car", &parent);
  Transform& t = car.transform();
  t.localPosition = {0, 0, 2};
  expectNear(t.position(), {12, 0, 0}, "a child sits in its parent's turned frame");

  t.translate({0, 0, 1});  // own forward is the world's +x
  expectNear(t.position(), {13, 0, 0}, "translate in the own frame");
  t.translate({0, 0, 1}, Space::World);
  expectNear(t.position(), {13, 0, 1}, "translate in the world frame");

  t.rotate({0, 90, 0});  // a right turn: facing +x becomes facing -z
  expectNear(t.forward(), {0, 0, -1}, "rotate about the own up axis");
  t.rotate({90, 0, 0}, Space::World);  // about the world's x: -z forward turns up
  expectNear(t.forward(), {0, 1, 0}, "rotate about a world axis");

  t.setPosition({0, 5, 0});
  expectNear(t.position(), {0, 5, 0}, "world placement under a parent");
}

}  // namespace
}  // namespace lumora::test

namespace lumora::test {
namespace {

TEST(Geometry, ThePointerRayMeetsTheGroundWhereTheCameraLooks) {
  TestWorld w;
  GameObject& cam = w.world->createObject("Main Camera");
  auto& camera = cam.add<Camera>();
  cam.transform().localPosition = {0, 10, 0};
  cam.transform().localRotation = Quat::euler(90, 0, 0);  // looking straight down
  Plane ground = Plane::through(Vec3::up(), Vec3::zero());
  float enter = 0;

  Ray centre = camera.screenPointToRay({640, 360}, {1280, 720});
  ASSERT_TRUE(ground.raycast(centre, enter));
  expectNear(centre.point(enter), {0, 0, 0}, "the middle of the screen is below the camera");

  Ray top = camera.screenPointToRay({640, 720}, {1280, 720});
  ASSERT_TRUE(ground.raycast(top, enter));
  EXPECT_GT(top.point(enter).z, 5) << "the top of the screen is further forward (+z)";

  Ray up{{0, 1, 0}, {0, 1, 0}};
  EXPECT_FALSE(ground.raycast(up, enter)) << "a ray going away misses";
  EXPECT_LT(enter, 0);
  Ray flat{{0, 1, 0}, {1, 0, 0}};
  EXPECT_FALSE(ground.raycast(flat, enter));
  EXPECT_EQ(enter, 0);
}

}  // namespace
}  // namespace lumora::test
