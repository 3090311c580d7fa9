#pragma once
// A world for the physics tests: a TestWorld (with Bullet physics installed) whose every object
// gets an Ear, which writes down each trigger entry its object hears as "STEP RECEIVER<-OTHER",
// and a clock that counts fixed steps and runs the test's code in each, before the physics step.
//
//   Rig rig(R"({"objects": [{"name": "Ball", "components": [{"type": "SphereCollider", "isTrigger": true}]}]})");
//   rig.eachStep = [&](int step) { rig.place("Ball", {step * 0.1f, 0, 0}); };
//   rig.step(3);
//   EXPECT_EQ(rig.take(), ...);

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/BulletPhysics.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "support/TestWorld.h"

namespace lumora::test {

class Rig;
inline Rig* rig = nullptr;  ///< the rig of the running test

/// Writes down the trigger entries its object hears.
struct Ear : Component {
  void onTriggerEnter(Collider& other) override;
};

/// Counts fixed steps; runs Rig::eachStep in its fixedUpdate.
struct StepClock : Component {
  void fixedUpdate() override;
};

class Rig {
 public:
  explicit Rig(const std::string& sceneJson)
      : w([](Registry& r) {
          r.add<Ear>("Ear");
          r.add<StepClock>("StepClock");
        }) {
    rig = this;
    w.load(sceneJson);
    for (GameObject* o : w.world->objects()) o->add<Ear>();
    w.world->createObject("clock").add<StepClock>();
  }
  ~Rig() { rig = nullptr; }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  TestWorld w;
  std::vector<std::string> heard;          ///< "STEP RECEIVER<-OTHER", in the order heard
  int steps = 0;                           ///< fixed steps run so far
  std::function<void(int step)> eachStep;  ///< runs in each fixed step (numbered from 1)

  /// Runs frames until `count` more fixed steps have run.
  void step(int count = 1) {
    for (int target = steps + count; steps < target;) w.frames(1);
  }
  void place(const std::string& name, const Vec3& position) { w.object(name).transform().setPosition(position); }
  /// What was heard since the last take.
  std::vector<std::string> take() { return std::exchange(heard, {}); }
  BulletPhysics& physics() { return w.physics; }
};

inline void Ear::onTriggerEnter(Collider& other) {
  rig->heard.push_back(std::to_string(rig->steps) + " " + gameObject().name() + "<-" + other.gameObject().name());
}

inline void StepClock::fixedUpdate() {
  ++rig->steps;
  if (rig->eachStep) rig->eachStep(rig->steps);
}

}  // namespace lumora::test
