// The touch steering: the arrows reach only the car bound at the last run start, and fall
// silent once that car is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BasicCar.h"
#include "core/CoreScene.h"
#include "core/SpeedSettings.h"
#include "engine/scene/World.h"

namespace lumora::test {
namespace {

// The car is loaded under the name auto(Clone), so a run can start here without anything spawning
// it first. The SpeedSettings refers to the arrows by their object's name.
const char* kScene = R"js({"objects": [
  {"name": "SpeedNumber", "components": [{"type": "SpeedSettings", "touchControls": "Arrows"}]},
  {"name": "LUMORA", "components": [{"type": "shake"}]},
  {"name": "Arrows", "components": [{"type": "touchControls"}]},
  {"name": "auto(Clone)", "components": [{"type": "BasicCar"}]}]})js";

void press(TestWorld& w, const char* operation) { call(w, "Arrows", "touchControls", operation); }

struct Flags {
  bool right, left;
  friend bool operator==(const Flags&, const Flags&) = default;
};
// The order must follow Flags: oikealle fills right, vasemmalle fills left. Both are bool, so a
// swap would still compile.
Flags flags(const BasicCar& car) { return {car.oikealle, car.vasemmalle}; }

TEST(TouchControls, ArrowsSetAndClearTheFlagsOfTheCarBoundAtRunStart) {
  struct Case {
    std::vector<const char*> presses;
    Flags expected;
  };
  // Each press changes only its own side: in the last case vasemmalleUp clears left and the
  // earlier oikealleDown stays, giving {true, false}.
  for (const Case& c : std::vector<Case>{
           {{"oikealleDown"}, {true, false}},
           {{"vasemmalleDown"}, {false, true}},
           {{"oikealleDown", "vasemmalleDown"}, {true, true}},
           {{"oikealleDown", "oikealleUp"}, {false, false}},
           {{"oikealleDown", "vasemmalleDown", "vasemmalleUp"}, {true, false}},
       }) {
    TestWorld w(registerGameComponents);
    w.load(kScene);
    w.frames(1);
    // Starting the run is what binds the car, so it must come before the presses; without it they
    // would set no flag.
    call(w, "SpeedNumber", "SpeedSettings", "playButton");
    for (const char* p : c.presses) press(w, p);
    EXPECT_EQ(flags(w.component<BasicCar>("auto(Clone)")), c.expected) << c.presses.back();
  }
}

TEST(TouchControls, ArePressedInVainBeforeTheFirstRunAndAfterTheCrashUntilTheNextRunStart) {
  TestWorld w(registerGameComponents);
  w.load(kScene);
  w.frames(1);
  press(w, "oikealleDown");
  press(w, "vasemmalleDown");
  call(w, "SpeedNumber", "SpeedSettings", "playButton");
  w.frames(3);
  EXPECT_EQ(flags(w.component<BasicCar>("auto(Clone)")), (Flags{false, false}))
      << "a press before the run, still held at its start, does not steer";

  // The crash: the car goes at the end of the frame, and the run is over.
  w.world->destroy(w.object("auto(Clone)"));
  // Destroying the car directly does not go through a crash, so the test ends the run by hand.
  w.component<SpeedSettings>("SpeedNumber").playing = false;
  w.frames(1);
  for (const char* p : {"oikealleDown", "oikealleUp", "vasemmalleDown", "vasemmalleUp"})
    press(w, p);  // no effect, no error

  // The next car: nothing reaches it until its run starts.
  w.world->createObject("auto(Clone)").add(w.registry.get("BasicCar"));
  // The new car has the old one's name, yet this press misses it: the binding is made at run
  // start, not looked up by name at each press.
  press(w, "oikealleDown");
  EXPECT_FALSE(w.component<BasicCar>("auto(Clone)").oikealle);
  call(w, "SpeedNumber", "SpeedSettings", "playButton");
  // Pressed again because the press made before the run start is not carried over.
  press(w, "oikealleDown");
  EXPECT_TRUE(w.component<BasicCar>("auto(Clone)").oikealle);
}

TEST(TouchControls, ReachOnlyTheCarComponentOfTheirTrack) {
  TestWorld w(registerGameComponents);
  w.load(R"js({"objects": [{"name": "Arrows", "components": [{"type": "touchControls2"}]},
                           {"name": "auto(Clone)", "components": [{"type": "BasicCar"}, {"type": "BasicCar2"}]}]})js");
  w.frames(1);
  // With no SpeedSettings in this scene, the test makes the run-start call on the arrows itself.
  call(w, "Arrows", "touchControls2", "pelistarttaa");
  call(w, "Arrows", "touchControls2", "vasemmalleDown");
  // Both car components sit on one object, so finding the right object is not enough; the
  // component type must match too.
  EXPECT_FALSE(w.component<BasicCar>("auto(Clone)").vasemmalle);
  EXPECT_TRUE(w.component<BasicCar2>("auto(Clone)").vasemmalle);
}

}  // namespace
}  // namespace lumora::test
