// The unlock notices: each check with its one-shot key on each track, the second track unlocked
// only by track 1's check of every car, the panels shown and hidden 5 seconds later, and notices
// given only once.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "progress/ProgressScene.h"

namespace lumora::test {
namespace {

using Saved = std::vector<std::pair<std::string, float>>;

// One row: the save as it stands before the check, then what the check may change. An empty
// `written` demands an untouched store.
struct Case {
  const char* what;
  Saved saved;
  std::vector<std::string> written;  ///< keys the check writes, each as 1
  bool carPanel, mapPanel;
};

// Each row gets a fresh rig, so no one-shot key or open panel carries over from the row before.
// The scene leaves out Score, so no run's end asks for a check; the direct call to UnlockCheck
// does.
template <class Track>
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    ProgressRig<Track> r(c.saved, {kNotification, kCanvas});
    r.notices().UnlockCheck();
    // The whole store is compared, so a key written beyond the listed ones fails the row too. A
    // saved Notif1 of 2 with nothing listed must still be 2 afterwards, not 1.
    std::map<std::string, float> expected(c.saved.begin(), c.saved.end());
    for (const std::string& key : c.written) expected[key] = 1;
    EXPECT_EQ(r.w.store->entries(), expected) << "track " << Track::number << ": " << c.what;
    EXPECT_EQ(r.shown("CarNotice"), c.carPanel) << c.what;
    EXPECT_EQ(r.shown("MapNotice"), c.mapPanel) << c.what;
  }
}

// Meets every track 1 condition at its lowest passing value. The total of 40000 covers the 20000
// notice as well, and the gift must be exactly 1: the row with 2 gets no Notif5.
const Saved kAllTrack1 = {{"snowmenSmashed", 10}, {"totalDrived", 40000}, {"ennatys4", 800}, {"giftOpened", 1}};

// The gift depends on the other conditions: giftOpened 1 alone writes nothing, but with all the
// others met it brings Notif5 and SecondMapUnlocked together. When Notif1 to Notif4 were given
// before, that pair opens the map panel and leaves the car panel shut.
TEST(UnlockNotices, Track1ChecksEachCarAndTheSecondTrack) {
  runCases<Track1>({
      {"nothing reached", {}, {}, false, false},
      {"just short of every threshold",
       {{"snowmenSmashed", 9}, {"totalDrived", 19999}, {"ennatys4", 799}, {"giftOpened", 1}},
       {},
       false,
       false},
      {"snowmen", {{"snowmenSmashed", 10}}, {"Notif1"}, true, false},
      {"20000 total", {{"totalDrived", 20000}}, {"Notif2"}, true, false},
      {"40000 total passes both total notices at once", {{"totalDrived", 40000}}, {"Notif2", "Notif3"}, true, false},
      {"a huge total", {{"totalDrived", 1e30f}}, {"Notif2", "Notif3"}, true, false},
      {"a negative total", {{"totalDrived", -40000}}, {}, false, false},
      {"record at level 4", {{"ennatys4", 800}}, {"Notif4"}, true, false},
      {"the track-2 counters and records mean nothing here",
       {{"presentsCollected", 10}, {"nearMisses", 10}, {"ennatys7", 1200}, {"ennatys8", 900}},
       {},
       false,
       false},
      {"every car", kAllTrack1, {"Notif1", "Notif2", "Notif3", "Notif4", "Notif5", "SecondMapUnlocked"}, true, true},
      {"every car but the gift, opened as 2",
       {{"snowmenSmashed", 10}, {"totalDrived", 40000}, {"ennatys4", 800}, {"giftOpened", 2}},
       {"Notif1", "Notif2", "Notif3", "Notif4"},
       true,
       false},
      {"the gift alone", {{"giftOpened", 1}}, {}, false, false},
      {"every car, the car notices given before",
       {{"snowmenSmashed", 10},
        {"totalDrived", 40000},
        {"ennatys4", 800},
        {"giftOpened", 1},
        {"Notif1", 1},
        {"Notif2", 1},
        {"Notif3", 1},
        {"Notif4", 1}},
       {"Notif5", "SecondMapUnlocked"},
       false,
       true},
      {"a one-shot key of another value than 0 counts as given",
       {{"snowmenSmashed", 10}, {"Notif1", 2}},
       {},
       false,
       false},
  });
}

// The total of 40000 in kAllTrack1 is under the 60000 needed here, so that row writes nothing. The
// last row mixes track 1's gift, snowmen and level 4 record into a full track 2 save and must
// still give just Notif6 to Notif10.
TEST(UnlockNotices, Track2ChecksEachCarAndNeverTheSecondTrack) {
  runCases<Track2>({
      {"nothing reached", {}, {}, false, false},
      {"just short of every threshold",
       {{"presentsCollected", 9}, {"totalDrived", 59999}, {"ennatys7", 1199}, {"nearMisses", 9}},
       {},
       false,
       false},
      {"presents", {{"presentsCollected", 10}}, {"Notif6"}, true, false},
      {"60000 total", {{"totalDrived", 60000}}, {"Notif7"}, true, false},
      {"80000 total", {{"totalDrived", 80000}}, {"Notif7", "Notif8"}, true, false},
      {"record at level 3 in the city", {{"ennatys7", 1200}}, {"Notif9"}, true, false},
      {"near misses", {{"nearMisses", 10}}, {"Notif10"}, true, false},
      {"hit elves unlock nothing", {{"hittedElves", 50}}, {}, false, false},
      {"track 1's progress", kAllTrack1, {}, false, false},
      {"every car",
       {{"presentsCollected", 10},
        {"totalDrived", 80000},
        {"ennatys7", 1200},
        {"nearMisses", 10},
        {"giftOpened", 1},
        {"snowmenSmashed", 10},
        {"ennatys4", 800}},
       {"Notif6", "Notif7", "Notif8", "Notif9", "Notif10"},
       true,
       false},
  });
}

// The check is called between frames, so the wait is counted from the next frame on: the panels
// are still open after 249 and closed by the 250th.
TEST(UnlockNotices, ThePanelsCloseFiveSecondsLaterAndANoticeIsGivenOnce) {
  ProgressRig<Track1> r(kAllTrack1, {kNotification, kCanvas});
  r.notices().UnlockCheck();
  ASSERT_TRUE(r.shown("CarNotice"));
  ASSERT_TRUE(r.shown("MapNotice"));
  r.frames(249);  // 5 s is 250 frames of one step
  EXPECT_TRUE(r.shown("CarNotice"));
  EXPECT_TRUE(r.shown("MapNotice"));
  r.frames(1);
  EXPECT_FALSE(r.shown("CarNotice"));
  EXPECT_FALSE(r.shown("MapNotice"));

  auto before = r.w.store->entries();
  // The saved counters still meet every condition; the keys written by the first check are what
  // hold this one back.
  r.notices().UnlockCheck();
  r.frames(1);
  EXPECT_FALSE(r.shown("CarNotice"));
  EXPECT_FALSE(r.shown("MapNotice"));
  EXPECT_EQ(r.w.store->entries(), before);

  // After the data are erased the notices come again once their conditions hold again.
  r.w.store->eraseAll();
  // The erase took the counters along with the keys, so this one value makes the first notice due
  // and no other.
  r.w.store->writeFloat("snowmenSmashed", 10);
  r.notices().UnlockCheck();
  EXPECT_TRUE(r.shown("CarNotice"));
  EXPECT_EQ(r.saved("Notif1"), 1);
}

// The component names no panels and the scene has no Canvas, yet the keys must be written as
// usual.
TEST(UnlockNotices, WithoutItsPanelsTheNoticesStillUnlock) {
  ProgressRig<Track1> r(kAllTrack1, {R"({"name": "Notification", "components": [{"type": "unlockNotifScript"}]})"});
  EXPECT_NO_THROW(r.notices().UnlockCheck());
  // 300 frames go past the 250 at which panels close, so the delayed hiding also gets its turn
  // without them.
  EXPECT_NO_THROW(r.frames(300));
  EXPECT_EQ(r.saved("SecondMapUnlocked"), 1);
  EXPECT_EQ(r.saved("Notif5"), 1);
  EXPECT_EQ(r.saved("Notif1"), 1);
}

}  // namespace
}  // namespace lumora::test
