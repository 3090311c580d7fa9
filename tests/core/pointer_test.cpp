// The pointer-steered body: it turns, about y only, toward the ground point under the pointer
// (heading 0 faces +z), keeps its last aim while the pointer is off the ground, blends at
// turnSpeed per second with the factor clamped at 1, and is pushed along its own forward axis
// by pointer button 0, backward by button 1 alone.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GameObject.h"
#include "game/Components.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

const char* const kTwins[] = {"PlayerController", "PlayerController2"};

/// A camera 10 up and 10 back, looking down at 45 degrees toward +z.
const char* const kSlantedCamera =
    R"({"name": "Cam", "position": [0, 10, -10], "rotation": [45, 0, 0], "components": [{"type": "Camera"}]},)";
/// A camera 2 up looking level along +z: the upper half of the screen is sky.
const char* const kLevelCamera = R"({"name": "Cam", "position": [0, 2, 0], "components": [{"type": "Camera"}]},)";

std::string scene(const std::string& controller, const char* camera, float turnSpeed, bool withBody = true) {
  return std::string(R"({"objects": [)") + camera + R"({"name": "Body", "components": [{"type": ")" + controller +
         R"(", "turnSpeed": )" + std::to_string(turnSpeed) + "}" +
         (withBody ? R"(, {"type": "RigidBody", "mass": 2})" : "") + "]}]}";
}

/// Where the main camera's ray through `pointer` meets the ground (height 0).
Vec3 groundUnder(const TestWorld& w, Vec2 pointer) {
  const Camera* cam = Camera::main(*w.world);
  Ray ray = cam->screenPointToRay(pointer, {1280, 720});
  float distance = 0;
  EXPECT_TRUE(Plane::through({0, 1, 0}, {0, 0, 0}).raycast(ray, distance));
  return ray.point(distance);
}

/// Degrees from +z toward +x of the body's forward axis.
float heading(const GameObject& o) {
  Vec3 f = o.transform().forward();
  return std::atan2(f.x, f.z) * 180 / std::numbers::pi_v<float>;
}

void expectFacing(const GameObject& o, float degrees, const std::string& what) {
  const float r = degrees * std::numbers::pi_v<float> / 180;
  Vec3 f = o.transform().forward();
  EXPECT_NEAR(f.x, std::sin(r), 1e-4f) << what;
  EXPECT_NEAR(f.y, 0, 1e-4f) << what;
  EXPECT_NEAR(f.z, std::cos(r), 1e-4f) << what;
}

TEST(PlayerController, FacesTheGroundPointUnderThePointerWithZeroAlongPlusZ) {
  struct Case {
    const char* name;
    Vec2 pointer;
    Vec3 toAim;  // from the body to the ground point under the pointer
    float heading;
  };
  const std::vector<Case> cases{
      {"ahead", {640, 360}, {0, 0, 5}, 0},
      {"to the right", {640, 360}, {5, 0, 0}, 90},
      {"behind on the left", {640, 360}, {-3, 0, -3}, -135},
      {"off the screen's centre", {900, 200}, {0, 0, 5}, 0},
      {"exactly under the pointer", {900, 200}, {0, 0, 0}, 0},
      // The ground stays at height 0: aiming at the body's own height would put the point
      // nearer the camera and turn the body past 90.
      {"raised body", {640, 360}, {5, -4, 0}, 90},
  };
  for (const char* type : kTwins) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(type) + ": " + c.name);
      TestWorld w(registerGameComponents);
      w.load(scene(type, kSlantedCamera, 1000));
      GameObject& body = w.object("Body");
      w.input.setPointer(c.pointer);
      body.transform().setPosition(groundUnder(w, c.pointer) - c.toAim);
      body.transform().setLocalEulerAngles({0, 30, 0});
      w.frames(1);  // a factor far above 1: the body snaps onto its aim
      expectFacing(body, c.heading, "facing");
      EXPECT_NEAR(body.transform().up().y, 1, 1e-5f) << "turned about y only";
    }
  }
}

TEST(PlayerController, KeepsTurningTowardItsLastAimWhileThePointerMissesTheGround) {
  struct Case {
    const char* name;
    Vec2 pointer;
  };
  for (const Case& c : std::vector<Case>{{"above the horizon", {640, 700}}, {"level with the horizon", {640, 360}}}) {
    SCOPED_TRACE(c.name);
    TestWorld w(registerGameComponents);
    w.load(scene("PlayerController", kLevelCamera, 5));
    GameObject& body = w.object("Body");
    const Vec2 onGround{640, 100};
    w.input.setPointer(onGround);
    body.transform().setPosition(groundUnder(w, onGround) - Vec3{5, 0, 0});
    w.frames(1);
    float last = heading(body);
    EXPECT_GT(last, 1) << "blending by 5/60 of the way";
    EXPECT_LT(last, 20);

    w.input.setPointer(c.pointer);
    for (int i = 0; i < 300; ++i) {
      w.frames(1);
      float now = heading(body);
      EXPECT_GE(now, last) << "frame " << i;
      EXPECT_LE(now, 90.001f) << "frame " << i;
      last = now;
    }
    expectFacing(body, 90, "reached the kept aim");
  }
}

TEST(PlayerController, ALongFrameSnapsOntoTheAimButWithoutAnAimNothingTurns) {
  {
    SCOPED_TRACE("aimed: 5 per second over a quarter second is clamped to the whole way");
    TestWorld w(registerGameComponents);
    w.load(scene("PlayerController", kSlantedCamera, 5));
    GameObject& body = w.object("Body");
    w.input.setPointer({640, 360});
    body.transform().setPosition(groundUnder(w, {640, 360}) - Vec3{-5, 0, 0});
    w.world->frame(0.25);
    expectFacing(body, -90, "on the aim, not past it");
    EXPECT_NEAR(heading(body), -90, 1e-3f);
  }
  {
    SCOPED_TRACE("never aimed: the pointer has only been in the sky");
    TestWorld w(registerGameComponents);
    w.load(scene("PlayerController", kLevelCamera, 5));
    GameObject& body = w.object("Body");
    body.transform().setLocalEulerAngles({0, 30, 0});
    const Quat before = body.transform().rotation();
    w.input.setPointer({640, 700});
    w.world->frame(0.25);
    w.frames(10);
    w.world->frame(0.3);
    EXPECT_EQ(body.transform().rotation(), before);
  }
}

TEST(PlayerController, TheButtonsPushTheBodyAlongItsOwnForwardAxis) {
  struct Case {
    const char* name;
    bool primary, secondary;
    float sign;
  };
  const std::vector<Case> cases{
      {"no button", false, false, 0},
      {"primary", true, false, 1},
      {"secondary", false, true, -1},
      {"both: forward", true, true, 1},
  };
  for (const char* type : kTwins) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(type) + ": " + c.name);
      TestWorld w(registerGameComponents);
      w.load(scene(type, "", 5));  // no camera: the aim is never found, the push goes on
      GameObject& body = w.object("Body");
      body.transform().setLocalEulerAngles({0, 90, 0});  // its forward is +x
      const Quat turned = body.transform().rotation();
      w.input.setButton(0, c.primary);
      w.input.setButton(1, c.secondary);
      w.frames(60);  // 50 fixed steps

      // Each step: a force of acceleration * fixed step = 0.1 N on 2 kg for 0.02 s.
      const float dv = 5 * 0.02f / 2 * 0.02f;
      const Vec3 v = w.component<RigidBody>("Body").velocity;
      EXPECT_NEAR(v.x, c.sign * 50 * dv, 1e-6f);
      EXPECT_NEAR(v.y, 0, 1e-7f);
      EXPECT_NEAR(v.z, 0, 1e-6f);
      EXPECT_NEAR(body.transform().position().x, c.sign * dv * 0.02f * (50 * 51 / 2), 1e-6f);
      EXPECT_EQ(body.transform().rotation(), turned);
    }
  }
}

TEST(PlayerController, WithoutABodyNothingMovesAndNothingBreaks) {
  TestWorld w(registerGameComponents);
  w.load(scene("PlayerController2", kSlantedCamera, 5, false));
  GameObject& o = w.object("Body");
  o.transform().localPosition = {3, 0, 3};
  w.input.setPointer({640, 360});
  w.input.setButton(0, true);
  EXPECT_NO_THROW(w.frames(30));
  EXPECT_EQ(o.transform().localPosition, (Vec3{3, 0, 3}));
  EXPECT_EQ(o.transform().localRotation, Quat::identity());
}

}  // namespace
}  // namespace lumora::test
