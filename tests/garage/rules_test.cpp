// One table of unlock rules, written here on its own, against every place that applies them:
// the shop's car buttons, the lock icons, the car spawner and the unlock notices, at each
// threshold and one below it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "garage/GarageScene.h"

namespace lumora::test {
namespace {

// Each row pairs saved progress with the verdict expected for one car, and agree() puts it to two
// rigs. The first starts without a saved choice and tries the button, the lock icon and the
// notice; the second starts with the car already chosen and tries the spawner. A row needs at
// least one saved value, since the failure message reads the first.
struct Case {
  int car;
  std::vector<std::pair<std::string, float>> saved;
  bool unlocked;
  const char* notice;  ///< the one-shot key of the car's notice; nullptr: the car has none
};

template <class Track>
void agree(const std::vector<Case>& cases) {
  const std::string saveKey = Track::number == 1 ? "carSave" : "carSave2";
  for (const Case& c : cases) {
    std::string what = "track " + std::to_string(Track::number) + " car " + std::to_string(c.car) + " with " +
                       c.saved.front().first + " " + std::to_string(c.saved.front().second);
    const std::string n = std::to_string(c.car);

    GarageRig<Track> pressed(c.saved);
    pressed.press("SelectCar" + n);
    // With no saved choice the selection starts at 1, so a row for car 2 or above can match only
    // if the press was accepted.
    EXPECT_EQ(pressed.shop().selectedCar == static_cast<float>(c.car), c.unlocked) << what << ": the shop's button";
    EXPECT_EQ(pressed.has(saveKey), c.unlocked) << what << ": the saved choice";
    pressed.press("ShopOpen");
    EXPECT_EQ(!pressed.w.object("Lock" + n).activeSelf(), c.unlocked) << what << ": the lock icon";
    pressed.notices().UnlockCheck();
    // Cars without a notice, such as the gift car, skip this check; the other three still apply.
    if (c.notice) {
      EXPECT_EQ(pressed.has(c.notice), c.unlocked) << what << ": the notice";
    }

    auto saved = c.saved;
    // The choice is saved even when the car is locked. The shop restores such a choice without
    // refusing it, so only the spawner's own check can keep the car off the track.
    saved.emplace_back(saveKey, static_cast<float>(c.car));
    GarageRig<Track> spawned(saved);
    // The first car appears in frame 51. The rig has already run one frame, so 60 more leave room
    // to spare.
    spawned.frames(60);
    EXPECT_EQ(spawned.car(), c.unlocked ? "car " + n : "") << what << ": the spawner";
  }
}

TEST(UnlockRules, ShopLocksSpawnerAndNoticesAgreeOnTrack1) {
  // Besides the threshold pairs, some rows fill a counter that belongs to another rule, such as
  // presentsCollected for car 2, and must stay locked. Extreme totals like -1 and 1e30 check the
  // comparison, and car 6 opens only at exactly 1.
  agree<Track1>({
      {2, {{"snowmenSmashed", 9}}, false, "Notif1"},
      {2, {{"snowmenSmashed", 10}}, true, "Notif1"},
      {2, {{"presentsCollected", 10}}, false, "Notif1"},
      {3, {{"totalDrived", 19999}}, false, "Notif2"},
      {3, {{"totalDrived", 20000}}, true, "Notif2"},
      {3, {{"totalDrived", -1}}, false, "Notif2"},
      {3, {{"totalDrived", 1e30f}}, true, "Notif2"},
      {4, {{"totalDrived", 39999}}, false, "Notif3"},
      {4, {{"totalDrived", 40000}}, true, "Notif3"},
      {5, {{"ennatys4", 799}}, false, "Notif4"},
      {5, {{"ennatys4", 800}}, true, "Notif4"},
      {5, {{"ennatys8", 800}}, false, "Notif4"},
      {6, {{"giftOpened", 0}}, false, nullptr},
      {6, {{"giftOpened", 1}}, true, nullptr},
      {6, {{"giftOpened", 2}}, false, nullptr},
      {6, {{"giftOpened", 0.5f}}, false, nullptr},
  });
}

TEST(UnlockRules, ShopLocksSpawnerAndNoticesAgreeOnTrack2) {
  // Car 2 swaps counters with the first track: here presents open it and snowmen do not. The last
  // row shows that the gift flag, which opens car 6 on track 1, has no effect on this track's car
  // 6.
  agree<Track2>({
      {2, {{"presentsCollected", 9}}, false, "Notif6"},
      {2, {{"presentsCollected", 10}}, true, "Notif6"},
      {2, {{"snowmenSmashed", 10}}, false, "Notif6"},
      {3, {{"totalDrived", 59999}}, false, "Notif7"},
      {3, {{"totalDrived", 60000}}, true, "Notif7"},
      {4, {{"totalDrived", 79999}}, false, "Notif8"},
      {4, {{"totalDrived", 80000}}, true, "Notif8"},
      {5, {{"ennatys7", 1199}}, false, "Notif9"},
      {5, {{"ennatys7", 1200}}, true, "Notif9"},
      {5, {{"ennatys4", 1200}}, false, "Notif9"},
      {6, {{"nearMisses", 9}}, false, "Notif10"},
      {6, {{"nearMisses", 10}}, true, "Notif10"},
      {6, {{"hittedElves", 10}}, false, "Notif10"},
      {6, {{"giftOpened", 1}}, false, "Notif10"},
  });
}

}  // namespace
}  // namespace lumora::test
