// The secret gift: opened for good, restored at load, its notice hidden by the earliest hide.
#include <gtest/gtest.h>

#include "engine/scene/Registry.h"
#include "game/Components.h"
#include "garage/giftScript.h"
#include "progress/UnlockRules.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

// Closed starts shown while Opened and Notice start hidden, so the scene already has the look of
// an unopened gift, and only a saved flag of 1 has to change it. `type` is spliced in so that one
// scene serves both scripts.
std::string giftScene(const std::string& type) {
  return R"({"objects": [
    {"name": "Gift", "components": [{"type": ")" +
         type + R"(", "closedGift": "Credits/Closed",
      "openedGift": "Credits/Opened", "notification": "Notice"}]},
    {"name": "Credits", "children": [{"name": "Closed"}, {"name": "Opened", "shown": false}]},
    {"name": "Notice", "shown": false}]})";
}

struct Gift {
  TestWorld w{registerGameComponents};
  explicit Gift(const std::string& type, float saved = 0) {
    // The flag must be in the store before the load, because the script restores its look from it;
    // written afterwards, it would come too late for frame 1.
    w.store->writeFloat("giftOpened", saved);
    w.load(giftScene(type));
    w.frames(1);
  }
  bool shown(const char* name) const { return w.object(name).activeSelf(); }
  /// Presses the wrapped present, as its button would.
  void open() {
    Component& gift = *w.object("Gift").components().front();
    gift.type().operation("GiftOpened")->call(gift, 0);
  }
};

TEST(Gift, AtLoadShowsTheLookTheSavedFlagSays) {
  // 2 is in the list to show that exactly 1 counts as opened; with 0 and 1 alone, a check for any
  // non-zero value would pass too.
  for (float saved : {0.0f, 2.0f, 1.0f}) {
    Gift g("giftScript", saved);
    bool opened = saved == 1;
    EXPECT_EQ(g.shown("Closed"), !opened) << saved;
    EXPECT_EQ(g.shown("Opened"), opened) << saved;
    EXPECT_FALSE(g.shown("Notice")) << saved << ": the notice follows an opening only";
    EXPECT_EQ(carUnlocked<Track1>(6, *g.w.store), opened) << saved;
  }
}

TEST(Gift, OpeningOnEitherTrackUnlocksTheFirstTracksSixthCarAndShowsTheNoticeForFiveSeconds) {
  for (const char* type : {"giftScript", "giftScript2"}) {
    Gift g(type);
    g.open();  // in frame 1, at 1/60 s: the hide is due at 5 + 1/60 s, frame 301
    EXPECT_EQ(g.w.store->readFloat("giftOpened"), 1) << type;
    EXPECT_TRUE(carUnlocked<Track1>(6, *g.w.store)) << type;
    EXPECT_FALSE(g.shown("Closed"));
    EXPECT_TRUE(g.shown("Opened"));
    EXPECT_TRUE(g.shown("Notice"));
    g.w.frames(299);
    EXPECT_TRUE(g.shown("Notice")) << type << ": still up in frame 300";
    g.w.frames(1);
    EXPECT_FALSE(g.shown("Notice")) << type << ": hidden in frame 301";
  }
}

// The second opening comes in frame 121, so its own hide would be due at 7 + 1/60 s, in frame 421.
// The notice still goes down in frame 301, because a new opening neither cancels nor postpones the
// hide already pending.
TEST(Gift, ASecondOpeningIsHiddenByTheFirstOpeningsHide) {
  Gift g("giftScript");
  g.open();
  g.w.frames(120);  // two seconds on
  g.open();
  EXPECT_TRUE(g.shown("Notice"));
  g.w.frames(180);  // frame 301: the first hide
  EXPECT_FALSE(g.shown("Notice"));
}

}  // namespace
}  // namespace lumora::test
