// The rigid body: forces in its own or the world's frame, integrated each fixed step into its
// velocity and its object's place; drag and angular drag; a collider on it follows it in the
// same step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PhysicsRig.h"
#include "engine/physics/RigidBody.h"

namespace lumora::test {
namespace {

constexpr float kStep = 0.02f;

/// Gives its object's body the same force in every fixed step; it walks before the body.
struct Pusher : Component {
  Vec3 force;
  bool relative = true;
  int steps = 0;
  void fixedUpdate() override {
    ++steps;
    auto* body = gameObject().get<RigidBody>();
    relative ? body->addRelativeForce(force) : body->addForce(force);
  }
};

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST(RigidBody, AForceMovesTheBodyAlongItsFrameOrTheWorldsScaledByMass) {
  struct Case {
    const char* name;
    Vec3 force;
    bool relative;
    Vec3 rotation;  // Euler degrees
    float mass;
    Vec3 direction;  // where the body must go (unit), or zero for nowhere
  };
  const std::vector<Case> cases{
      {"forward, unturned", {0, 0, 10}, true, {0, 0, 0}, 1, {0, 0, 1}},
      {"forward, turned right", {0, 0, 10}, true, {0, 90, 0}, 1, {1, 0, 0}},
      {"forward, turned round", {0, 0, 10}, true, {0, 180, 0}, 1, {0, 0, -1}},
      {"forward, pitched up", {0, 0, 10}, true, {-90, 0, 0}, 1, {0, 1, 0}},
      {"sideways, turned right", {10, 0, 0}, true, {0, 90, 0}, 1, {0, 0, -1}},
      {"world force on a turned body", {0, 0, 10}, false, {0, 90, 0}, 1, {0, 0, 1}},
      {"twice the mass", {0, 0, 10}, true, {0, 90, 0}, 2, {1, 0, 0}},
      {"no mass: no push", {0, 0, 10}, true, {0, 90, 0}, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld w([](Registry& r) { r.add<Pusher>("Pusher"); });
    w.load(R"({"objects": []})");
    GameObject& o = w.world->createObject("Body");
    o.transform().localPosition = {1, 2, 3};
    o.transform().setLocalEulerAngles(c.rotation);
    auto& pusher = o.add<Pusher>();
    pusher.force = c.force;
    pusher.relative = c.relative;
    auto& body = o.add<RigidBody>();
    body.mass = c.mass;
    w.frames(60);
    ASSERT_EQ(pusher.steps, 50);

    // Semi-implicit Euler: after n steps v = n a dt, and the place has moved a dt² n(n+1)/2.
    const float a = c.mass > 0 ? 10 / c.mass : 0;
    const float n = 50;
    expectNear(body.velocity, c.direction * (n * a * kStep), 1e-4f, "velocity");
    expectNear(o.transform().position() - Vec3{1, 2, 3}, c.direction * (a * kStep * kStep * n * (n + 1) / 2), 1e-3f,
               "place");
    EXPECT_EQ(o.transform().rotation(), Quat::euler(c.rotation)) << "a force does not turn the body";
  }
}

TEST(RigidBody, AForceLastsOneStep) {
  TestWorld w;
  w.load(R"({"objects": [{"name": "Body", "components": [{"type": "RigidBody", "mass": 4}]}]})");
  auto& body = w.component<RigidBody>("Body");
  body.addForce({0, 8, 0});  // between frames: counts in the next fixed step
  w.frames(2);               // frame 1 runs no fixed step, frame 2 one
  expectNear(body.velocity, {0, 8 / 4.0f * kStep, 0}, 1e-7f, "after the step");
  w.frames(30);
  expectNear(body.velocity, {0, 8 / 4.0f * kStep, 0}, 1e-7f, "coasting");
}

TEST(RigidBody, DragSlowsTheBodyWithoutTurningItBack) {
  for (float drag : {0.0f, 1.0f, 10.0f, 1000.0f}) {
    SCOPED_TRACE(drag);
    TestWorld w;
    w.load(R"({"objects": [{"name": "Body", "components": [{"type": "RigidBody", "drag": )" + std::to_string(drag) +
           R"(, "velocity": [0, 0, 10]}]}]})");
    auto& body = w.component<RigidBody>("Body");
    float last = body.velocity.z;
    for (int i = 0; i < 60; ++i) {
      w.frames(1);
      float now = body.velocity.z;
      if (drag == 0) {
        EXPECT_EQ(now, 10);
      } else if (now != last) {
        EXPECT_LT(now, last);
      }
      EXPECT_GE(now, 0);
      EXPECT_EQ(body.velocity.x, 0);
      EXPECT_EQ(body.velocity.y, 0);
      last = now;
    }
    // Each of the 50 steps divides the velocity by 1 + drag * step.
    EXPECT_NEAR(body.velocity.z, 10 / std::pow(1 + drag * kStep, 50.0f), 1e-3f);
    EXPECT_GT(w.object("Body").transform().position().z, 0);
  }
}

TEST(RigidBody, SpinTurnsTheBodyAndAngularDragSlowsIt) {
  TestWorld w;
  w.load(R"({"objects": [
    {"name": "Free", "components": [{"type": "RigidBody", "angularDrag": 0, "angularVelocity": [0, 90, 0]}]},
    {"name": "Damped", "components": [{"type": "RigidBody", "angularDrag": 2, "angularVelocity": [0, 90, 0]}]}]})");
  w.frames(60);  // 50 steps, one second
  expectNear(w.object("Free").transform().forward(), {1, 0, 0}, 1e-4f, "a quarter turn to the right");
  Vec3 damped = w.object("Damped").transform().forward();
  EXPECT_GT(damped.x, 0.1f);
  EXPECT_GT(damped.z, 0.1f) << "less than a quarter turn";
  EXPECT_LT(w.component<RigidBody>("Damped").angularVelocity.y, 90 * 0.5f);
}

TEST(RigidBody, ItsColliderMeetsTriggersWhereItHasMovedInTheSameStep) {
  Rig rig(R"({"objects": [
    {"name": "Ball", "components": [{"type": "SphereCollider", "radius": 0.5, "isTrigger": true},
                                    {"type": "RigidBody", "velocity": [0, 0, 10]}]},
    {"name": "Wall", "position": [0, 0, 2.1], "components": [{"type": "BoxCollider", "size": [4, 4, 1]}]}]})");
  rig.step(8);  // 0.2 units a step: the ball's front passes 1.6 in the sixth step
  EXPECT_EQ(rig.take(), (std::vector<std::string>{"6 Ball<-Wall", "6 Wall<-Ball"}));
}

}  // namespace
}  // namespace lumora::test
