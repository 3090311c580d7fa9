// The order of the engine's callbacks, pinned case by case: one table, one spy.
#include <gtest/gtest.h>

#include "support/Spy.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

// One row of the table: load the scene, let run act on the world, then compare the whole log. An
// entry reads frame:object.callback, where frame 0 means before the first frame, so "2:A.fixed" is
// A's fixed step in frame 2.
struct Case {
  const char* name;
  const char* scene;
  std::function<void(TestWorld&)> run;
  std::vector<std::string> expected;
};

const char* kOneSpy = R"({"objects": [{"name": "A", "components": [{"type": "Spy"}]}]})";
const char* kHiddenSpy = R"({"objects": [{"name": "A", "shown": false, "components": [{"type": "Spy"}]}]})";
// Only P is marked hidden. C is shown in its own right and is held back just by its parent, so
// showing P is enough to wake both.
const char* kParentChild = R"({"objects": [{"name": "P", "shown": false, "components": [{"type": "Spy"}],
    "children": [{"name": "C", "components": [{"type": "Spy"}]}]}]})";

std::vector<Case> cases() {
  return {
      {"shown at load: awake and enable at once, start before the first step; frame 1 owes no fixed step",
       kOneSpy,
       [](TestWorld& w) { w.frames(3); },
       {"0:A.awake", "0:A.enable", "1:A.start", "1:A.update", "2:A.fixed", "2:A.update", "3:A.fixed", "3:A.update"}},
      {"hidden at load: nothing until shown, then awake, enable, and start before its first step",
       kHiddenSpy,
       [](TestWorld& w) {
         w.frames(1);
         // Between frames the count stays at the last frame run, so awake and enable are logged
         // under 1, while start waits for frame 2.
         w.object("A").setActive(true);
         w.frames(1);
       },
       {"1:A.awake", "1:A.enable", "2:A.start", "2:A.fixed", "2:A.update"}},
      {"hiding stops the steps; showing again enables without a second awake or start",
       kOneSpy,
       [](TestWorld& w) {
         w.frames(1);
         w.object("A").setActive(false);
         w.frames(1);
         w.object("A").setActive(true);
         w.frames(1);
       },
       {"0:A.awake", "0:A.enable", "1:A.start", "1:A.update", "1:A.disable", "2:A.enable", "3:A.fixed", "3:A.update"}},
      {"a part under a hidden parent wakes with it, parent first",
       kParentChild,
       [](TestWorld& w) { w.object("P").setActive(true); },
       {"0:P.awake", "0:P.enable", "0:C.awake", "0:C.enable"}},
      {"hiding a parent disables the shown parts under it too",
       R"({"objects": [{"name": "P", "components": [{"type": "Spy"}], "children": [{"name": "C", "components": [{"type": "Spy"}]}]}]})",
       [](TestWorld& w) { w.object("P").setActive(false); },
       {"0:P.awake", "0:P.enable", "0:C.awake", "0:C.enable", "0:P.disable", "0:C.disable"}},
      {"destroyed in update: the frame finishes, then disable and destroy, and no more steps",
       kOneSpy,
       [](TestWorld& w) {
         // Destroying only marks the object here: its disable and destroy are still logged under
         // frame 1, and frames 2 and 3 add nothing.
         w.component<Spy>("A").onUpdate = [](Spy& s) { s.world().destroy(s.gameObject()); };
         w.frames(3);
       },
       {"0:A.awake", "0:A.enable", "1:A.start", "1:A.update", "1:A.disable", "1:A.destroy"}},
      {"made during update: awake at once, steps from the next frame on",
       kOneSpy,
       [](TestWorld& w) {
         w.component<Spy>("A").onUpdate = [](Spy& s) {
           // The frame check makes B once; without it the update in frame 2 would create another B
           // and add entries.
           if (s.world().time().frameCount == 1) s.world().createObject("B").add<Spy>();
         };
         w.frames(2);
       },
       {"0:A.awake", "0:A.enable", "1:A.start", "1:A.update", "1:B.awake", "1:B.enable", "2:B.start", "2:A.fixed",
        "2:B.fixed", "2:A.update", "2:B.update"}},
  };
}

TEST(CallbackOrder, FollowsTheWrittenAccount) {
  for (const Case& c : cases()) {
    std::vector<std::string> log;
    Spy::log = &log;
    {
      // The world is torn down at the end of this block while the log is still attached, so
      // callbacks fired by the teardown would show up as extra entries. The expected lists have
      // none.
      TestWorld w(registerSpy);
      w.load(c.scene);
      c.run(w);
    }
    Spy::log = nullptr;
    EXPECT_EQ(log, c.expected) << c.name;
  }
}

TEST(FrameLoop, RunsFiftyFixedStepsPerSecondAndCapsOwedTime) {
  int fixed = 0;
  TestWorld w(registerSpy);
  w.load(kOneSpy);
  w.component<Spy>("A").onFixed = [&](Spy& s) {
    ++fixed;
    // Inside a fixed step deltaTime is the step's own length, not the 1/60 s of the frame.
    EXPECT_FLOAT_EQ(s.world().time().deltaTime, 0.02f);
  };
  w.frames(60);
  // Sixty frames of 1/60 s make one second, and 1 / 0.02 is 50 steps, although no single frame is
  // long enough for a step of its own.
  EXPECT_EQ(fixed, 50);

  // A stalled frame of 2 s owes at most 1/3 s: 16 steps, not 100.
  fixed = 0;
  w.world->frame(2.0);
  // 1/3 s holds 16.67 steps of 0.02 s, and only whole steps run.
  EXPECT_EQ(fixed, 16);
}

}  // namespace
}  // namespace lumora::test
