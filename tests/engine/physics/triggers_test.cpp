// Trigger entries: when a pair is reported, to whom, in what order, and what hiding, showing and
// destroying do to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "PhysicsRig.h"
#include "engine/scene/World.h"

namespace lumora::test {
namespace {

using Heard = std::vector<std::string>;

TEST(Triggers, EachSideHearsTheOtherOnceWhenTheyBeginToTouchAndAgainAfterLeaving) {
  Rig rig(R"({"objects": [
    {"name": "Ball", "position": [-3, 0, 0], "components": [{"type": "SphereCollider", "radius": 0.5, "isTrigger": true}]},
    {"name": "Wall", "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]}]})");
  // The ball's x at each step: it touches the wall from -1 to 1 (at -1.01 it is near, not touching).
  const std::vector<float> path{-3, -2, -1.01f, -0.8f, -0.6f, 0, 3, -0.8f, -0.7f};
  rig.eachStep = [&](int step) { rig.place("Ball", {path[std::min<std::size_t>(step, path.size()) - 1], 0, 0}); };
  rig.step(int(path.size()));
  EXPECT_EQ(rig.take(), (Heard{"4 Ball<-Wall", "4 Wall<-Ball", "8 Ball<-Wall", "8 Wall<-Ball"}));
}

TEST(Triggers, ContactsBegunInOneStepComeInTheOrderTheirCollidersJoined) {
  // Right is a trigger too: the pair Probe-Right is seen from both ghosts but reported once.
  const char* scene = R"({"objects": [
    {"name": "Right", "position": [1, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true}]},
    {"name": "Probe", "position": [0, 10, 0], "components": [{"type": "BoxCollider", "size": [3, 1, 1], "isTrigger": true}]},
    {"name": "Left", "position": [-1, 0, 0], "components": [{"type": "BoxCollider"}]}]})";
  for (int run = 0; run < 2; ++run) {
    Rig rig(scene);
    rig.eachStep = [&](int step) {
      if (step == 2) rig.place("Probe", {0, 0, 0});
    };
    rig.step(3);
    EXPECT_EQ(rig.take(), (Heard{"2 Right<-Probe", "2 Probe<-Right", "2 Probe<-Left", "2 Left<-Probe"}))
        << "run " << run;
  }
}

TEST(Triggers, ManyContactsKeepTheOrderTheirCollidersFirstJoinedThroughHidingAndShowing) {
  // Forty walls in a row join at once; every other one is hidden and shown again, the last
  // first. Then the probe comes down over all of them in one step.
  std::string walls;
  for (int i = 0; i < 40; ++i) {
    walls += R"({"name": "W)" + std::to_string(i) + R"(", "position": [)" + std::to_string(2 * i) +
             R"(, 0, 0], "components": [{"type": "BoxCollider"}]},)";
  }
  Rig rig(R"({"objects": [)" + walls + R"(
    {"name": "Probe", "position": [39, 10, 0], "components": [{"type": "BoxCollider", "size": [90, 1, 1], "isTrigger": true}]}]})");
  rig.step();
  for (int i = 0; i < 40; i += 2) rig.w.object("W" + std::to_string(i)).setActive(false);
  rig.step();
  for (int i = 38; i >= 0; i -= 2) rig.w.object("W" + std::to_string(i)).setActive(true);
  rig.eachStep = [&](int step) {
    if (step == 3) rig.place("Probe", {39, 0, 0});
  };
  rig.step(2);
  Heard expected;
  for (int i = 0; i < 40; ++i) {
    std::string wall = "W" + std::to_string(i);
    expected.insert(expected.end(), {"3 " + wall + "<-Probe", "3 Probe<-" + wall});
  }
  EXPECT_EQ(rig.take(), expected);
}

TEST(Triggers, HidingTakesAColliderOutAndShowingPutsItBackAsANewContact) {
  Rig rig(R"({"objects": [
    {"name": "Probe", "components": [{"type": "SphereCollider", "isTrigger": true}]},
    {"name": "Holder", "children": [{"name": "Wall", "components": [{"type": "BoxCollider"}]}]}]})");
  rig.step();
  EXPECT_EQ(rig.take(), (Heard{"1 Probe<-Wall", "1 Wall<-Probe"}));
  EXPECT_EQ(rig.physics().activeColliders(), 2u);

  rig.w.object("Holder").setActive(false);  // hides the wall with its parent
  EXPECT_EQ(rig.physics().activeColliders(), 1u);
  rig.step(2);
  EXPECT_EQ(rig.take(), Heard{});

  rig.w.object("Holder").setActive(true);
  rig.step();
  EXPECT_EQ(rig.take(), (Heard{"4 Probe<-Wall", "4 Wall<-Probe"})) << "shown again where it touches";

  rig.w.object("Wall").setActive(false);  // hidden and shown between two steps: still a new contact
  rig.w.object("Wall").setActive(true);
  rig.step();
  EXPECT_EQ(rig.take(), (Heard{"5 Probe<-Wall", "5 Wall<-Probe"}));
}

TEST(Triggers, OverlappingTriggersLeaveAndComeBackPairByPair) {
  // A row of trigger coins, each overlapping only its neighbours.
  Rig rig(R"({"objects": [
    {"name": "C0", "position": [0, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true}]},
    {"name": "C1", "position": [0.8, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true}]},
    {"name": "C2", "position": [1.6, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true}]},
    {"name": "C3", "position": [2.4, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true}]},
    {"name": "C4", "position": [3.2, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true}]}]})");
  rig.step();
  EXPECT_EQ(rig.take(),
            (Heard{"1 C0<-C1", "1 C1<-C0", "1 C1<-C2", "1 C2<-C1", "1 C2<-C3", "1 C3<-C2", "1 C3<-C4", "1 C4<-C3"}));
  rig.w.object("C1").setActive(false);
  rig.w.object("C3").setActive(false);
  rig.step();
  EXPECT_EQ(rig.take(), Heard{});
  rig.w.object("C3").setActive(true);
  rig.w.object("C1").setActive(true);
  rig.step();
  EXPECT_EQ(rig.take(),
            (Heard{"3 C0<-C1", "3 C1<-C0", "3 C1<-C2", "3 C2<-C1", "3 C2<-C3", "3 C3<-C2", "3 C3<-C4", "3 C4<-C3"}))
      << "each coin that came back is heard anew with both neighbours, and only those";

  for (const char* coin : {"C2", "C0", "C4"}) rig.w.world->destroy(rig.w.object(coin));
  rig.w.frames(1);
  rig.step(2);
  EXPECT_EQ(rig.take(), Heard{});
  EXPECT_EQ(rig.physics().activeColliders(), 2u);
  rig.place("C3", {0.8f, 0, 0.5f});  // the two left now meet
  rig.step();
  EXPECT_EQ(rig.take(), (Heard{"7 C1<-C3", "7 C3<-C1"}));
}

TEST(Triggers, ADestroyedCollidersObjectLeavesAtTheEndOfItsFrame) {
  Rig rig(R"({"objects": [
    {"name": "Probe", "components": [{"type": "SphereCollider", "isTrigger": true}]},
    {"name": "Wall", "components": [{"type": "BoxCollider"}]},
    {"name": "Post", "position": [0, 5, 0], "components": [{"type": "BoxCollider"}]}]})");
  rig.step();
  rig.take();
  rig.w.world->destroy(rig.w.object("Wall"));
  rig.w.frames(1);  // the wall goes at the end of this frame
  EXPECT_EQ(rig.physics().activeColliders(), 2u);

  // Leave and come back where the wall stood: nothing to hear, nothing touched that is gone.
  rig.eachStep = [&](int step) { rig.place("Probe", {0, step % 2 ? 3.0f : 0.0f, 0}); };
  rig.step(4);
  EXPECT_EQ(rig.take(), Heard{});

  // The trigger itself goes while it touches the post: the post hears nothing more.
  rig.eachStep = [&](int) { rig.place("Probe", {0, 5, 0}); };
  rig.step();
  EXPECT_EQ(rig.take().size(), 2u);
  rig.eachStep = {};
  rig.w.world->destroy(rig.w.object("Probe"));
  rig.w.frames(1);
  rig.step(2);
  EXPECT_EQ(rig.take(), Heard{});
  EXPECT_EQ(rig.physics().activeColliders(), 1u);
}

TEST(Triggers, AColliderPlacedAtNoNumberSitsOutUntilPlacedAgain) {
  // A broken placement (a division by zero in game arithmetic) must not reach Bullet's trees.
  Rig rig(R"({"objects": [
    {"name": "Probe", "components": [{"type": "SphereCollider", "isTrigger": true}]},
    {"name": "Wall", "components": [{"type": "BoxCollider"}]}]})");
  rig.step();
  rig.take();
  rig.place("Probe", {std::nanf(""), 0, 0});
  rig.step(2);
  rig.place("Probe", {0, std::numeric_limits<float>::infinity(), 0});
  rig.step();
  EXPECT_EQ(rig.physics().activeColliders(), 1u);
  rig.place("Probe", {0, 0, 0});
  rig.step();
  EXPECT_EQ(rig.take(), (Heard{"5 Probe<-Wall", "5 Wall<-Probe"}));
  EXPECT_EQ(rig.w.log.str(),
            "lumora: SphereCollider on 'Probe': its placement is not a finite number; it meets nothing until it is\n");
}

}  // namespace
}  // namespace lumora::test
