// Whole journeys on the two real tracks, played through the real program as a player would,
// launch after launch on one data folder: the first launch, the way from the Countryside to the
// City, the City's cars, an erase, the settings and the objects that live across track changes.
// Saved totals are preset just under their thresholds so that one autopilot run crosses them.
//
// Every launch is repeatable (--seed, 1/60 s per frame), so a notice that shows for 5 s after a
// run can be looked at by ending the launch inside that window: the windows below were measured
// on these tracks, and each test checks first that the run did end before the dump.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

constexpr const char* kCountryside = "LumoraScene";
constexpr const char* kCity = "LumoraScene2";

struct Launch {
  ProcessResult process;
  nlohmann::json store, scene;

  /// How many shown objects are named `name`.
  int shown(const std::string& name) const {
    int n = 0;
    for (const auto& o : scene) n += o["name"] == name;
    return n;
  }
  bool city() const { return shown("Scene2") == 1; }
};

class Journey : public ::testing::Test {
 protected:
  TempDir dir;
  std::string data() const { return (dir.path() / "data").string(); }

  void set(const std::string& key, const std::string& value) {
    ASSERT_EQ(runLumora({"store", "set", key, value, "--data-dir", data()}).status, 0);
  }

  /// One headless launch of `scene` with `script`, autopilot at the wheel, dumps parsed.
  Launch play(const char* scene, const std::string& script, double seconds) {
    std::ofstream(dir.path() / "input.txt") << script;
    Launch l;
    l.process = runLumora({"--headless", "--autopilot", "--scene", scene, "--seed", "1", "--seconds",
                           std::to_string(seconds), "--input", (dir.path() / "input.txt").string(), "--dump-store",
                           "--dump-scene", "--data-dir", data()});
    EXPECT_EQ(l.process.status, 0) << l.process.err;
    std::istringstream out(l.process.out);
    out >> l.store >> l.scene;
    return l;
  }
};

// The two keys every scene start writes (graphics high, the first music), nothing else.
const nlohmann::json kFreshStore = {{"isHighSave", 0}, {"musaSetti", 0}};

TEST_F(Journey, TheFirstLaunchStartsAtSpeedTwoWithCarOneHighGraphicsAndTheFirstMusic) {
  Launch l = play(kCountryside, "", 3);
  EXPECT_EQ(l.store, kFreshStore) << "no speed level, car or volume is written before a choice";
  ProcessResult volume = runLumora({"store", "get", "volyymiSave", "--data-dir", data()});
  EXPECT_EQ(volume.out, "0\n");
  EXPECT_EQ(l.shown("auto(Clone)"), 1) << "car 1 stands ready";
  EXPECT_EQ(l.shown("CameraHigh") + l.shown("ValoHigh"), 2);
  EXPECT_EQ(l.shown("CameraLow") + l.shown("ValoLow"), 0);
  EXPECT_EQ(l.shown("MusicMaster(Clone)"), 1);
  for (const char* notice : {"CarNotice", "MapNotice", "GiftNotice"}) EXPECT_EQ(l.shown(notice), 0) << notice;
  EXPECT_EQ(l.shown("MapScreen") + l.shown("ShopScreen") + l.shown("SettingsScreen"), 0);

  // One step up from where the level starts lands on 3: it started at 2.
  Launch up = play(kCountryside, "1.5 click SpeedUp\n", 2);
  EXPECT_EQ(up.store["vaikeus"], 3);
}

TEST_F(Journey, TheCountrysideLeadsToTheCityThroughItsCarsAndTheGift) {
  // One autopilot run at speed level 4 (seed 1) scores 1679 with two snowmen and crashes about
  // 31.6 s in; its notices show from half a second later for 5 s, so 34 s is inside.
  const std::string levelFourRun = "1.5 click SpeedUp\n1.6 click SpeedUp\n2 key Space\n";
  const std::string run = "2 key Space\n";
  const double inNotice = 34;
  set("snowmenSmashed", "9");
  set("totalDrived", "39500");

  Launch first = play(kCountryside, levelFourRun, inNotice);
  ASSERT_TRUE(first.store.contains("ennatys4")) << "the run ended\n" << first.store;
  EXPECT_GE(first.store["ennatys4"].get<float>(), 800);
  EXPECT_EQ(first.store["snowmenSmashed"], 11);
  EXPECT_GE(first.store["totalDrived"].get<float>(), 40000);
  for (const char* key : {"Notif1", "Notif2", "Notif3", "Notif4"}) EXPECT_EQ(first.store[key], 1) << key;
  EXPECT_EQ(first.shown("CarNotice"), 1);
  EXPECT_EQ(first.shown("MapNotice"), 0);
  EXPECT_FALSE(first.store.contains("SecondMapUnlocked")) << "car 6 is still locked";

  // The gift in the credits unlocks car 6, but the City waits for the next run; meanwhile its
  // button in the track menu takes nobody there.
  Launch gift = play(kCountryside,
                     "1.5 click OpenSettings\n1.6 click CreditsButton\n1.7 click ClosedGift\n1.8 click Back\n"
                     "1.9 click SettingsBackButton\n2 click OpenMaps\n2.1 click Map2\n2.2 click Confirm\n",
                     4);
  EXPECT_EQ(gift.store["giftOpened"], 1);
  EXPECT_EQ(gift.shown("GiftNotice"), 1);
  EXPECT_EQ(gift.shown("OpenedGift") + gift.shown("ClosedGift"), 0) << "the credits are closed again";
  EXPECT_FALSE(gift.store.contains("SecondMapUnlocked"));
  EXPECT_FALSE(gift.city());

  // The next run (at the saved level 4) unlocks the City with its own notice; the car notices
  // were given once and stay quiet.
  Launch next = play(kCountryside, run, inNotice);
  ASSERT_GT(next.store["totalDrived"].get<float>(), first.store["totalDrived"].get<float>()) << "the run ended";
  EXPECT_EQ(next.store["SecondMapUnlocked"], 1);
  EXPECT_EQ(next.store["Notif5"], 1);
  EXPECT_EQ(next.shown("MapNotice"), 1);
  EXPECT_EQ(next.shown("CarNotice"), 0);

  // A run after that shows no notice at all.
  Launch quiet = play(kCountryside, run, inNotice);
  ASSERT_GT(quiet.store["totalDrived"].get<float>(), next.store["totalDrived"].get<float>()) << "the run ended";
  EXPECT_EQ(quiet.shown("MapNotice") + quiet.shown("CarNotice"), 0);

  Launch city = play(kCountryside, "1.5 click OpenMaps\n1.6 click Map2\n1.7 click Confirm\n", 3);
  EXPECT_TRUE(city.city()) << "LumoraScene2 was loaded";
}

TEST_F(Journey, ACitySessionUnlocksTheCityCars) {
  // The autopilot's level-3 run in the City (seed 1) scores 3625 with two near-missed elves, two
  // presents and two snowmen and crashes about 62.5 s in: 65 s is inside its notice. One run
  // takes the last present and the last near miss needed.
  set("presentsCollected", "9");
  set("nearMisses", "9");
  set("totalDrived", "79500");
  Launch session =
      play(kCity, "1.5 click OpenShop\n1.6 click Car5\n1.7 click Close\n1.8 click SpeedUp\n2 key Space\n", 65);
  ASSERT_TRUE(session.store.contains("ennatys7")) << "the run ended\n" << session.store;
  EXPECT_FALSE(session.store.contains("carSave2")) << "car 5 was locked before the run";
  EXPECT_GE(session.store["ennatys7"].get<float>(), 1200);
  EXPECT_GE(session.store["nearMisses"].get<float>(), 10);
  EXPECT_GE(session.store["presentsCollected"].get<float>(), 10);
  EXPECT_GE(session.store["totalDrived"].get<float>(), 80000);
  for (const char* key : {"Notif6", "Notif7", "Notif8", "Notif9", "Notif10"}) EXPECT_EQ(session.store[key], 1) << key;
  EXPECT_EQ(session.shown("CarNotice"), 1);
  EXPECT_FALSE(session.store.contains("SecondMapUnlocked")) << "the City never touches the track flag";
  EXPECT_FALSE(session.store.contains("Notif1")) << "nor the Countryside's notices";

  // Every City car can now be chosen in the shop, and the chosen one stands ready.
  for (int car = 2; car <= 6; ++car) {
    Launch pick = play(kCity, "1.5 click OpenShop\n1.6 click Car" + std::to_string(car) + "\n1.7 click Close\n", 3);
    EXPECT_EQ(pick.store["carSave2"], car);
    EXPECT_EQ(pick.shown("auto(Clone)"), 1) << "car " << car;
  }
}

TEST_F(Journey, ErasingInTheCityReloadsTheCountrysideWithNothingSaved) {
  for (const char* key : {"SecondMapUnlocked", "giftOpened", "carSave2", "Notif6"}) set(key, "1");
  set("totalDrived", "5000");
  set("volyymiSave", "-30");
  const std::string erase = "1.5 click OpenSettings\n1.6 click Savedata\n1.7 click Yes\n";
  // The reload comes 5 s after the erase (6.7 s): before it the City stays, emptied.
  Launch before = play(kCity, erase, 6.5);
  EXPECT_TRUE(before.city());
  EXPECT_EQ(before.store, nlohmann::json::object());

  Launch after = play(kCity, erase, 8);
  EXPECT_FALSE(after.city());
  EXPECT_EQ(after.shown("rata(Clone)"), 1) << "the Countryside's road";
  EXPECT_EQ(after.store, kFreshStore) << "only what the reloaded scene writes at its start";
}

TEST_F(Journey, SettingsSurviveARelaunchOnEitherTrack) {
  Launch chosen = play(kCountryside,
                       "1.5 click OpenSettings\n1.6 click GraphicSetting\n1.7 click MusicSettingsButton\n"
                       "1.8 click MusicSettingsButton\n1.9 slider Slider -25\n2 click SettingsBackButton\n",
                       3);
  const nlohmann::json expected = {{"isHighSave", 1}, {"musaSetti", 2}, {"volyymiSave", -25}};
  for (const auto& [key, value] : expected.items()) EXPECT_EQ(chosen.store[key], value) << key;

  for (const char* scene : {kCountryside, kCity}) {
    Launch again = play(scene, "", 3);
    for (const auto& [key, value] : expected.items()) EXPECT_EQ(again.store[key], value) << scene << " " << key;
    EXPECT_EQ(again.shown("CameraLow") + again.shown("ValoLow"), 2) << scene << ": low graphics";
    EXPECT_EQ(again.shown("CameraHigh") + again.shown("ValoHigh"), 0) << scene;
  }
}

TEST_F(Journey, TheMusicAndTransitionObjectsAreMadeOnceAcrossTrackChanges) {
  set("SecondMapUnlocked", "1");
  const std::string toCityAndBack =
      "1.5 click OpenMaps\n1.6 click Map2\n1.7 click Confirm\n"
      "4 click OpenMaps\n4.1 click Map1\n4.2 click Confirm\n";
  struct Stop {
    double seconds;
    bool city;
  };
  for (Stop stop : {Stop{3.5, true}, Stop{7, false}}) {
    Launch l = play(kCountryside, toCityAndBack, stop.seconds);
    EXPECT_EQ(l.city(), stop.city) << stop.seconds;
    EXPECT_EQ(l.shown("MusicMaster(Clone)"), 1) << stop.seconds;
    EXPECT_EQ(l.shown("TransitionMaster(Clone)"), 1) << stop.seconds;
    EXPECT_EQ(l.shown("MusicMasterMaster"), 1) << "the scene's own maker, once";
  }
}

}  // namespace
}  // namespace lumora::test
