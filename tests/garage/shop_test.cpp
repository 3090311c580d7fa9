// The car shop: the saved car restored as its button would choose it (removing nothing), locked
// cars changing nothing but the info text, the puff on every removal but the first after a load,
// the opening refused during a run, the random line, and shops whose scene lacks a part.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/random/Random.h"
#include "garage/GarageScene.h"

namespace lumora::test {
namespace {

using Saved = std::vector<std::pair<std::string, float>>;

// Checks one saved state in two stages: the selection, info text and store straight after the
// load, before a frame has run, then what the spawner makes of that selection. An empty `placed`
// means that no car may ever appear.
template <class Track>
void restoreCase(const char* what, const Saved& saved, float selected, const std::string& info,
                 const std::string& placed) {
  GarageRig<Track> r(saved);
  const char* key = Track::number == 1 ? "carSave" : "carSave2";
  EXPECT_EQ(r.shop().selectedCar, selected) << what;
  EXPECT_EQ(r.label("Info"), info) << what;
  std::map<std::string, float> expected(saved.begin(), saved.end());
  EXPECT_EQ(r.w.store->entries(), expected) << what << ": the restore saves nothing new";
  // 50 frames are the spawner's one second, so the car has only just been placed; the 200 that
  // follow leave time for a wrong second one.
  r.frames(50);
  EXPECT_EQ(r.car(), placed) << what;
  EXPECT_EQ(r.puffs(), placed.empty() ? 0 : 1) << what << ": only the spawner's own puff";
  r.frames(200);
  EXPECT_EQ(r.carsInPlay(), placed.empty() ? 0 : 1) << what;
  // For a key that was not saved, expected[key] inserts 0, which is also what the store must read.
  // That insertion would spoil the comparison of whole maps above, so this check has to come after
  // it.
  EXPECT_EQ(r.w.store->readFloat(key), expected[key]) << what;
}

TEST(ShopRestore, RepeatsThePressOfTheSavedCarsButtonBeforeTheFirstFrame) {
  restoreCase<Track1>("nothing saved", {}, 1, "scene info", "car 1");
  restoreCase<Track1>("car 1", {{"carSave", 1}}, 1, "The original red car.", "car 1");
  restoreCase<Track1>("an unlocked car", {{"carSave", 3}, {"totalDrived", 20000}}, 3,
                      "Travel van. Unlocked with 20000 total points. You currently have 20000!", "car 3");
  // One point short of 20000, the number 3 stays selected and its text shows, but the spawner
  // places nothing: it does not fall back to car 1.
  restoreCase<Track1>("a car whose rule no longer holds", {{"carSave", 3}, {"totalDrived", 19999}}, 3,
                      "Travel van. Unlocked with 20000 total points. You currently have 19999!", "");
  restoreCase<Track1>("the gift car with the flag at 2", {{"carSave", 6}, {"giftOpened", 2}}, 6,
                      "Strange triangle truck. Unlocked by finding a secret gift in the credits. :-)", "");
  restoreCase<Track1>("a number above 6", {{"carSave", 7}}, 7, "scene info", "");
  // 10 snowmen unlock car 2, so a restore that cut 2.5 down to 2 would place a car and change the
  // info text. The fraction has to survive as it is and match no car.
  restoreCase<Track1>("a number that is not whole", {{"carSave", 2.5f}, {"snowmenSmashed", 10}}, 2.5f, "scene info",
                      "");
  restoreCase<Track1>("a negative number", {{"carSave", -1}}, -1, "scene info", "");
  // Car 1 is selected here by default, not by a restore: a restored car 1 would show "The original
  // red car." instead of the scene's text.
  restoreCase<Track1>("the other track's choice is not ours", {{"carSave2", 1}}, 1, "scene info", "car 1");
  restoreCase<Track2>("nothing saved", {}, 1, "scene info", "car 1");
  restoreCase<Track2>("car 6 of the city", {{"carSave2", 6}, {"nearMisses", 10}, {"hittedElves", 3}}, 6,
                      "Initial P. Unlocked by near missing 10 elves. You currently have near missed 10, and hitted 3!",
                      "car 6");
  restoreCase<Track2>("car 2 of the city, locked", {{"carSave2", 2}, {"presentsCollected", 9}}, 2,
                      "Santa's Sledge. Unlocked by collecting 10 presents! You have collected 9!", "");
}

TEST(ShopSelect, ALockedCarChangesOnlyTheInfoText) {
  GarageRig<Track1> r({{"snowmenSmashed", 9}});
  r.frames(50);
  ASSERT_EQ(r.car(), "car 1");
  // Uses up the one silent removal, so that a removal wrongly made by the locked press below would
  // puff and be counted.
  r.press("SelectCar1");  // the first removal: no puff
  r.frames(60);
  ASSERT_EQ(r.car(), "car 1");
  int puffs = r.puffs();
  auto before = r.w.store->entries();

  r.press("SelectCar2");
  EXPECT_EQ(r.label("Info"), "Snowy car. Unlocked by smashing 10 snowmen! You have smashed 9!");
  // Long enough for a removed car to be replaced, which takes 52 frames. The name alone could
  // therefore not tell a remade car 1 from the one that stayed; the puff count can.
  r.frames(100);
  EXPECT_EQ(r.shop().selectedCar, 1);
  EXPECT_EQ(r.w.store->entries(), before);
  EXPECT_EQ(r.car(), "car 1") << "the car in play stays";
  EXPECT_EQ(r.puffs(), puffs) << "no puff";
}

TEST(ShopSelect, AnUnlockedCarReplacesTheCarInPlayAndIsSaved) {
  GarageRig<Track2> r({{"presentsCollected", 10}});
  r.frames(50);
  ASSERT_EQ(r.car(), "car 1");
  r.press("SelectCar2");
  EXPECT_EQ(r.shop().selectedCar, 2);
  EXPECT_EQ(r.w.store->readFloat("carSave2"), 2);
  EXPECT_FALSE(r.has("carSave"));
  r.frames(1);
  EXPECT_EQ(r.car(), "") << "the old car is gone at the end of the frame";
  r.frames(50);  // the spawner found the start empty in the first of these
  EXPECT_EQ(r.car(), "");
  r.frames(1);
  EXPECT_EQ(r.car(), "car 2");

  // Pressing the selected car again makes it anew.
  ObjectRef old = r.w.find("auto(Clone)");
  r.press("SelectCar2");
  r.frames(52);
  // car() reads "car 2" whether or not the car was remade, so the reference to the old object is
  // what proves the replacement. The 52 frames are one for the removal, one to find the start
  // empty and 50 to wait.
  EXPECT_FALSE(old);
  EXPECT_EQ(r.car(), "car 2");
}

TEST(ShopSelect, EveryRemovalButTheFirstAfterALoadPuffs) {
  struct Case {
    const char* what;
    Saved saved;
    std::vector<bool> puffs;  ///< for each call of tuhoaAuto after the load
  };
  for (const Case& c : std::vector<Case>{
           {"nothing saved: the restore removes nothing", {}, {false, true, true}},
           // No car stands before the first frame: the restore chooses without removing.
           {"a saved car: its restore removed nothing either", {{"carSave", 1}}, {false, true, true}},
           {"a saved locked car: its restore removed nothing", {{"carSave", 2}}, {false, true, true}},
       }) {
    GarageRig<Track1> r(c.saved);
    r.frames(50);
    // The silent removal is counted by calls, not by cars removed: with the locked car 2 saved, no
    // car stands at the first press, yet the second call already puffs.
    for (std::size_t i = 0; i < c.puffs.size(); ++i) {
      int before = r.puffs();
      if (i == 1) {
        r.call("Shop", "ShopMenu", "tuhoaAuto");  // as the settings menu does
      } else {
        r.press("SelectCar1");
      }
      // Measured before another frame runs, so the puff the spawner makes with the next car cannot
      // enter the difference.
      EXPECT_EQ(r.puffs() - before, c.puffs[i] ? 1 : 0) << c.what << ", removal " << i + 1;
      r.frames(60);
    }
  }
}

// Element 0 is Lock2 and element 4 is Lock6; car 1 has no lock. activeSelf reads the icon's own
// flag, so the result does not depend on whether the screen around it is shown.
std::vector<bool> locksShown(GarageRig<Track1>& r) {
  std::vector<bool> shown;
  for (int car = 2; car <= 6; ++car) shown.push_back(r.w.object("Lock" + std::to_string(car)).activeSelf());
  return shown;
}

TEST(ShopOpen, ShowsTheScreenAndHidesTheLocksOfTheCarsUnlockedSoFar) {
  // 40000 points meet the rules of cars 3 (20000) and 4 (40000), so those two locks go. A gift
  // flag of 2 is not 1, so Lock6 stays.
  GarageRig<Track1> r({{"totalDrived", 40000}, {"giftOpened", 2}});
  r.press("ShopOpen");
  EXPECT_TRUE(r.shown("ShopScreen"));
  EXPECT_EQ(locksShown(r), (std::vector<bool>{true, false, false, true, true}));

  r.press("ShopClose");
  EXPECT_FALSE(r.shown("ShopScreen"));
  EXPECT_EQ(r.label("Info"), "Select one!");

  // Progress made meanwhile shows at the next opening; nothing ever shows a lock again.
  r.w.store->writeFloat("snowmenSmashed", 10);
  // Cars 3 and 4 no longer meet their rules, but their locks stay hidden, since an opening only
  // ever hides locks.
  r.w.store->writeFloat("totalDrived", 0);
  r.press("ShopOpen");
  EXPECT_EQ(locksShown(r), (std::vector<bool>{false, false, false, true, true}));
}

TEST(ShopOpen, DuringARunDoesNothingAtAll) {
  // With 10 snowmen a real opening would hide Lock2, so finding it still shown proves that the
  // locks were not refreshed.
  GarageRig<Track1> r({{"snowmenSmashed", 10}});
  r.speed().playing = true;
  // A copy of the generator in its present state: both give the same next number only if the
  // opening drew nothing in between.
  Random untouched = r.w.random;
  r.press("ShopOpen");
  EXPECT_FALSE(r.shown("ShopScreen"));
  EXPECT_EQ(r.label("Random"), "scene random");
  EXPECT_TRUE(r.w.object("Lock2").activeSelf());
  EXPECT_EQ(r.w.random.range(0, 1 << 30), untouched.range(0, 1 << 30)) << "no line was drawn";
}

/// Opens the shop `opens` times, noting the line shown for each index drawn.
template <class Track>
std::map<int, std::string> linesByIndex(int lineCount, int opens) {
  GarageRig<Track> r;
  std::map<int, std::string> lines;
  for (int i = 0; i < opens; ++i) {
    // The copy draws ahead of the shop with the same range, so k is the index the opening is about
    // to use. This holds only while an opening makes exactly one such draw, before any other.
    Random next = r.w.random;
    int k = next.range(0, lineCount);
    r.press("ShopOpen");
    // emplace keeps the line first seen for k, so a later draw of the same index is compared with
    // it.
    auto at = lines.emplace(k, r.label("Random")).first;
    EXPECT_EQ(at->second, r.label("Random")) << "index " << k << " always shows the same line";
  }
  return lines;
}

TEST(ShopOpen, DrawsEachLineOfTheTracksTable) {
  // About 33 draws per index, here and in the 500 over 15 below, make it practically impossible
  // for an index never to come up.
  std::map<int, std::string> one = linesByIndex<Track1>(12, 400);
  ASSERT_EQ(one.size(), 12u) << "every index from 0 to 11 comes up";
  EXPECT_EQ(one[0], "Random Text: I love all the cars.");
  EXPECT_EQ(one[11], "Random Fact: You can restart by pressing the steering arrows!");
  EXPECT_EQ(one[1], "Random Fact: Every murdered snowman gives you 100 points.");
  EXPECT_EQ(one[10], one[1]) << "the snowman line is in the table twice";
  std::set<std::string> distinct;
  for (auto& [k, line] : one) distinct.insert(line);
  EXPECT_EQ(distinct.size(), 11u);

  std::map<int, std::string> two = linesByIndex<Track2>(15, 500);
  ASSERT_EQ(two.size(), 15u) << "every index from 0 to 14 comes up";
  EXPECT_EQ(two[0], "Random Text: Damn these cars look good.");
  EXPECT_EQ(two[14], "Random Fact: You can restart by pressing the steering arrows!");
  distinct.clear();
  for (auto& [k, line] : two) distinct.insert(line);
  EXPECT_EQ(distinct.size(), 15u);
}

// The number appears as the stored float prints: not clamped at zero, with all seven digits of
// 1234567, and in exponent form for 1e30.
TEST(ShopInfo, CountsShowAsTheSavedFloats) {
  struct Case {
    const char* operation;
    std::vector<std::pair<std::string, float>> saved;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{
           {"SelectCar2", {{"snowmenSmashed", 9}}, "Snowy car. Unlocked by smashing 10 snowmen! You have smashed 9!"},
           {"SelectCar3",
            {{"totalDrived", 1e30f}},
            "Travel van. Unlocked with 20000 total points. You currently have 1E+30!"},
           {"SelectCar4",
            {{"totalDrived", -12}},
            "Rock van. Unlocked with 40000 total points. You currently have -12!"},
           {"SelectCar4",
            {{"totalDrived", 1234567}},
            "Rock van. Unlocked with 40000 total points. You currently have 1234567!"},
       }) {
    GarageRig<Track1> r;
    for (auto& [key, value] : c.saved) r.w.store->writeFloat(key, value);  // read when pressed
    r.press(c.operation);
    EXPECT_EQ(r.label("Info"), c.text);
  }
}

TEST(ShopParts, AShopMissingAPartStopsOnlyWhereThePartIsNeeded) {
  struct Case {
    const char* what;
    GarageParts parts;
    bool screenOpens, lineDrawn;  ///< after opening twice
  };
  auto without = [](const std::set<std::string>& omit) {
    GarageParts p;
    p.shopMenu = shopMenuWithout(omit);
    return p;
  };
  GarageParts noLocks;
  noLocks.locks = "";
  GarageParts noIcons;
  // The component is there but has no icons set, unlike noLocks, where the shop finds no component
  // at all.
  noIcons.locks = R"(, {"type": "lukkoScript"})";
  GarageParts bare = without({"shopScreen", "speedNumberi", "infoText", "lukot", "CarSpawnKohta", "randomText"});
  GarageParts noSpeed = without({"speedNumberi"}), noSpawner = without({"CarSpawnKohta"}),
              noLabels = without({"infoText", "randomText"}), noScreen = without({"shopScreen"});
  // The two flags show how far an opening gets. Without the speed level it stops at once, as it
  // cannot rule out a run. Without lukot the screen is already up but the line is not yet drawn. A
  // missing screen, spawner or label is passed over, and the line is still drawn.
  for (const Case& c : std::vector<Case>{
           {"no lukot component", noLocks, true, false},
           {"no icons", noIcons, true, true},
           {"no speedNumberi", noSpeed, false, false},
           {"no CarSpawnKohta", noSpawner, true, true},
           {"no labels", noLabels, true, true},
           {"no shop screen", noScreen, false, true},
           {"nothing set", bare, false, false},
       }) {
    // These values unlock every car, so each press below goes the whole way through selecting,
    // saving and removing.
    GarageRig<Track1> r({{"snowmenSmashed", 10}, {"totalDrived", 40000}, {"ennatys4", 800}, {"giftOpened", 1}},
                        c.parts);
    Random before = r.w.random;
    EXPECT_NO_THROW({
      r.press("ShopOpen");
      r.press("ShopClose");
      r.press("ShopOpen");
    }) << c.what;
    EXPECT_EQ(r.shown("ShopScreen"), c.screenOpens) << c.what;
    // Differing numbers mean that the shop's generator has moved on from the copy, so a line was
    // drawn.
    EXPECT_EQ(r.w.random.range(0, 1 << 30) != before.range(0, 1 << 30), c.lineDrawn) << c.what;
    for (const char* op : {"SelectCar1", "SelectCar2", "SelectCar3", "SelectCar4", "SelectCar5", "SelectCar6"}) {
      EXPECT_NO_THROW(r.press(op)) << c.what << " " << op;
      EXPECT_NO_THROW(r.frames(1)) << c.what;
    }
    // SelectCar6 is pressed last, so 6 must be saved even with nothing set: a missing part may not
    // cut the selection short before the save.
    EXPECT_EQ(r.w.store->readFloat("carSave"), 6) << c.what << ": the selection is saved whole";
    EXPECT_EQ(r.shop().selectedCar, 6) << c.what;
  }
}

}  // namespace
}  // namespace lumora::test
