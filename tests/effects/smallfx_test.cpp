// The two small effects: the backfire's rhythm in rendered frames, and the removal of an
// effect object five seconds after its first frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "effects/disappearAfteraWhile.h"
#include "engine/random/Random.h"
#include "engine/scene/GameObject.h"
#include "game/Components.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

using Runs = std::vector<std::pair<int, int>>;  ///< first and last frame of each stretch shown

TEST(SupraScript, BangsAfter1000FramesFor100AndPausesFor1001MinusTheDraw) {
  TestWorld w(registerGameComponents);
  w.load(R"({"objects": [
    {"name": "Car", "components": [{"type": "supraScript", "paukku": "Car/Bang"}], "children": [{"name": "Bang"}]},
    {"name": "Bare", "components": [{"type": "supraScript"}]}]})");
  GameObject& bang = w.object("Bang");
  EXPECT_FALSE(bang.activeSelf()) << "hidden as soon as the component is made";

  // The pauses come from the world's generator, which nothing else here draws from.
  constexpr int kLast = 6000;
  Random draws(1);
  Runs expected;
  for (int start = 1001; start <= kLast;) {
    expected.emplace_back(start, std::min(start + 99, kLast));
    start += 100 + (1001 - draws.range(0, 500));
  }

  Runs seen;
  for (int frame = 1; frame <= kLast; ++frame) {
    w.frames(1);
    if (!bang.activeSelf()) continue;
    if (!seen.empty() && seen.back().second == frame - 1) {
      seen.back().second = frame;
    } else {
      seen.emplace_back(frame, frame);
    }
  }
  EXPECT_EQ(seen, expected);
}

TEST(DisappearAfteraWhile, RemovesItsObjectAtTheFirstFrameFiveSecondsAfterItsFirst) {
  struct Case {
    const char* name;
    bool startsShown;
    int showAfter;  // frames run before the object is shown (or created), 0: from the start
    bool create;    // made in code after `showAfter` frames instead of loaded
    int hideAfter;  // frames run before it is hidden again, 0: never
    int goneAfter;  // the frame at whose end it goes
  };
  const std::vector<Case> cases{
      // First frame 1 at 1/60 s: due at 5 + 1/60 s, which frame 301 reaches.
      {"loaded with the scene", true, 0, false, 0, 301},
      {"made after frame 100", true, 100, true, 0, 401},
      {"loaded hidden, shown after frame 50", false, 50, false, 0, 351},
      {"hidden again after frame 100", true, 0, false, 100, 301},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld w(registerGameComponents);
    w.load(std::string(R"({"objects": [)") +
           (c.create ? ""
                     : std::string(R"({"name": "Puff", "shown": )") + (c.startsShown ? "true" : "false") +
                           R"(, "components": [{"type": "disappearAfteraWhile"}]}, )") +
           R"({"name": "Other"}]})");
    w.frames(c.showAfter);
    ObjectRef puff;
    if (c.create) {
      GameObject& o = w.world->createObject("Puff");
      o.add<disappearAfteraWhile>();
      puff = o.ref();
    } else {
      puff = w.object("Puff").ref();
      puff->setActive(true);
    }
    if (c.hideAfter) {
      w.frames(c.hideAfter - c.showAfter);
      puff->setActive(false);
    }
    w.frames(c.goneAfter - 1 - static_cast<int>(w.world->time().frameCount));
    ASSERT_TRUE(puff) << "still there after frame " << w.world->time().frameCount;
    w.frames(1);
    EXPECT_FALSE(puff) << "gone after frame " << c.goneAfter;
    EXPECT_TRUE(w.find("Other")) << "nothing else goes";
  }
}

TEST(DisappearAfteraWhile, AnObjectRemovedEarlierNeedsNothingMore) {
  TestWorld w(registerGameComponents);
  w.load(R"({"objects": [{"name": "Puff", "components": [{"type": "disappearAfteraWhile"}]}, {"name": "Other"}]})");
  w.frames(10);
  w.world->destroy(w.object("Puff"));
  w.frames(1);
  EXPECT_FALSE(w.find("Puff"));
  EXPECT_NO_THROW(w.frames(400));
  EXPECT_TRUE(w.find("Other"));
  EXPECT_EQ(w.world->scheduler().pendingCount(), 0u);
}

}  // namespace
}  // namespace lumora::test
