// Where the back ends draw an object between two fixed steps: blended across the last step for
// what that step moved, where it is for what was placed, made or shown outside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Spy.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

/// "Mover" goes one unit along x in every fixed step it is shown in; "Mover/Part" rides on it.
struct Moving {
  TestWorld w{[](Registry& r) { r.add<Spy>("Spy"); }};
  Moving() {
    w.load(R"({"objects": [{"name": "Mover", "components": [{"type": "Spy"}],
                            "children": [{"name": "Part", "position": [0, 1, 0]}]}]})");
    w.component<Spy>("Mover").onFixed = [](Spy& s) { s.transform().translate({1, 0, 0}, Space::World); };
  }
  GameObject& mover() const { return w.object("Mover"); }
  float drawnX(const std::string& name) const { return w.world->drawnPlacement(w.object(name)).position.x; }
};

TEST(DrawnPlacement, BlendsTheLastFixedStepByTheClocksFractionAndCarriesParts) {
  Moving m;
  m.w.frames(3);  // 0.05 s: two steps done, half of the next one owed
  ASSERT_EQ(m.mover().transform().position().x, 2);
  EXPECT_NEAR(m.w.world->stepFraction(), 0.5f, 1e-4);
  EXPECT_NEAR(m.drawnX("Mover"), 1.5f, 1e-4);
  EXPECT_NEAR(m.drawnX("Part"), 1.5f, 1e-4);
  EXPECT_NEAR(m.w.world->drawnPlacement(m.w.object("Part")).position.y, 1, 1e-6);
}

TEST(DrawnPlacement, WhatWasPlacedMadeOrShownOutsideTheLastStepsMotionDrawsWhereItIs) {
  // Each case runs after three frames of motion and leaves `name` at x = 40, standing still.
  struct Case {
    const char* what;
    const char* name;
    void (*between)(Moving&);
  };
  for (const Case& c : std::vector<Case>{
           {"placed by a call", "Mover",
            [](Moving& m) {
              m.mover().transform().setPosition({40, 0, 0});
            }},
           {"shown again after being moved while hidden", "Mover",
            [](Moving& m) {
              m.mover().setActive(false);
              m.w.frames(2);
              m.mover().transform().setPosition({40, 0, 0});
              m.mover().setActive(true);
            }},
           {"made in a step", "Fresh",
            [](Moving& m) {
              m.w.component<Spy>("Mover").onFixed = [](Spy& s) {
                if (!s.world().find("Fresh")) s.world().createObject("Fresh").transform().setPosition({40, 0, 0});
              };
            }},
       }) {
    Moving m;
    m.w.frames(3);
    c.between(m);
    if (m.w.world->find(c.name)) {
      EXPECT_EQ(m.drawnX(c.name), 40) << c.what << ", before the next step";
    }
    if (std::string(c.name) == "Mover") m.w.component<Spy>("Mover").onFixed = nullptr;
    m.w.frames(1);
    EXPECT_EQ(m.drawnX(c.name), 40) << c.what << ", after the step: no sweep from where it was";
  }
}

}  // namespace
}  // namespace lumora::test
