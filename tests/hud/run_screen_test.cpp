// The run's screen on the real tracks, headless: the menu controls dim through a run and come
// back after the crash, the start prompt stands only while a car waits, every pickup raises its
// words and swells the score, and the card after the run adds up the run from the score and the
// saved counters.
#include <gtest/gtest.h>

#include <string>

#include "core/SpeedSettings.h"
#include "effects/shake.h"
#include "engine/input/Input.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Colliders.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "engine/ui/NumberText.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/Widgets.h"
#include "game/Components.h"
#include "progress/Score.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

/// A real track with `saved` in the store, run until its first car stands ready.
struct Track {
  TestWorld w{registerGameComponents, LUMORA_REAL_ASSETS};
  bool city;
  Track(const char* scene, std::initializer_list<std::pair<const char*, float>> saved = {})
      : city(std::string(scene) == "LumoraScene2") {
    for (const auto& [key, value] : saved) w.store->writeFloat(key, value);
    w.world->loadSceneNow(scene);
    for (int i = 0; i < 300 && !w.find("auto(Clone)"); ++i) w.frames(1);
    w.frames(1);
  }
  bool playing() const {
    return city ? w.component<SpeedSettings2>("SpeedNumber").playing
                : w.component<SpeedSettings>("SpeedNumber").playing;
  }
  float points() const { return city ? w.component<Score2>("Score").pisteet : w.component<Score>("Score").pisteet; }
  float opacity(const char* name) const { return w.object(name).get<UiRect>()->opacity; }
  bool shown(const char* name) const { return w.object(name).shown(); }
  const std::string& text(const char* name) const { return w.object(name).get<Text>()->text; }
  void start() {
    w.input.pressKey(Key::Space);
    w.frames(1);
  }
  /// Drives on untouched until the car leaves the road, and a second more.
  void crash() {
    for (int i = 0; i < 60 * 60 && playing(); ++i) w.frames(1);
    ASSERT_FALSE(playing()) << "the car never crashed";
    w.frames(60);
  }
};

TEST(RunScreen, MenusDimThroughARunThePromptWaitsWithTheCar) {
  Track t("LumoraScene");
  ASSERT_TRUE(t.w.find("auto(Clone)"));
  EXPECT_TRUE(t.shown("StartPrompt"));
  EXPECT_EQ(t.text("StartPrompt"), "Space or Play to drive");
  t.w.input.setControllerPlugged(true);
  t.w.frames(1);
  EXPECT_EQ(t.text("StartPrompt"), "Space, Play or the A button to drive");
  for (const char* control : {"Play", "SpeedUp", "OpenShop", "OpenSettings"})
    EXPECT_EQ(t.opacity(control), 1) << control;

  t.start();
  t.w.frames(60);
  ASSERT_TRUE(t.playing());
  EXPECT_FALSE(t.shown("StartPrompt"));
  for (const char* control : {"Play", "SpeedUp", "OpenShop", "OpenSettings"}) {
    EXPECT_LT(t.opacity(control), 0.3f) << control << " dims through the run";
  }
  EXPECT_EQ(t.opacity("Left"), 1) << "the steering arrows stay";

  t.crash();
  for (const char* control : {"Play", "SpeedUp", "OpenShop", "OpenSettings"}) {
    EXPECT_EQ(t.opacity(control), 1) << control << " comes back after the crash";
  }
  ASSERT_TRUE(t.shown("ResultCard"));
  EXPECT_EQ(t.text("CardAgain"), "Space, Play or the A button to go again");
  for (int i = 0; i < 300 && !t.w.find("auto(Clone)"); ++i) t.w.frames(1);
  EXPECT_FALSE(t.shown("StartPrompt")) << "the card says how to go again";

  t.start();
  t.w.frames(2);
  EXPECT_FALSE(t.shown("ResultCard")) << "the card leaves when the next run starts";
}

TEST(RunScreen, EveryPickupRaisesItsWordsAndSwellsTheScore) {
  struct Case {
    const char* kind;   // the pickup's component
    const char* words;  // what rises from it
  };
  for (const Case& c :
       {Case{"snowman2", "+100"}, Case{"present", "+100"}, Case{"tonttuNearmiss", "Near miss!\n+100"}}) {
    SCOPED_TRACE(c.kind);
    Track t("LumoraScene2");
    t.start();
    Component* pickup = nullptr;
    for (int i = 0; i < 60 * 30 && !pickup; ++i) {
      t.w.frames(1);
      pickup = t.w.world->firstComponent(t.w.registry.get(c.kind));
    }
    ASSERT_TRUE(pickup) << "none on the roadside";
    const float size = t.w.object("ScoreLabel").get<Text>()->fontSize;
    pickup->onTriggerEnter(*t.w.object("auto(Clone)").get<BoxCollider>());
    t.w.frames(2);
    ASSERT_TRUE(t.w.find("Points")) << "no words rise";
    GameObject& points = t.w.object("Points");
    EXPECT_EQ(points.get<Text>()->text, c.words);
    EXPECT_GT(t.w.object("ScoreLabel").get<Text>()->fontSize, size * 1.2f) << "the score swells";
    const float low = points.get<UiRect>()->offset.y;
    t.w.frames(30);
    EXPECT_GT(points.get<UiRect>()->offset.y, low + 30) << "the words climb";
    EXPECT_EQ(t.w.object("ScoreLabel").get<Text>()->fontSize, size) << "and the score is itself again";
  }
}

TEST(RunScreen, ReducedMotionStillsTheCameraAndCalmsThePopAndTheCrashFromTheNextFrame) {
  for (const char* scene : {"LumoraScene", "LumoraScene2"}) {
    SCOPED_TRACE(scene);
    Track t(scene);
    // The settings' switch: saved at once, its label says so.
    for (const char* button : {"OpenSettings", "MotionSwitch", "SettingsBackButton"}) {
      EXPECT_EQ(t.text("MotionSwitch"),
                button == std::string("SettingsBackButton") ? "Reduced motion on" : "Reduced motion off");
      t.w.object(button).get<Button>()->click();
      t.w.frames(1);
    }
    EXPECT_EQ(t.w.store->readFloat("reducedMotion"), 1);
    EXPECT_EQ(t.text("MotionSwitch"), "Reduced motion on");
    const Vec3 rest = t.w.object("LUMORA").transform().localPosition;
    t.start();
    Component* pickup = nullptr;
    for (int i = 0; i < 60 * 30 && !pickup; ++i) {
      t.w.frames(1);
      EXPECT_EQ(t.w.object("LUMORA").transform().localPosition, rest) << "the camera shook";
      pickup = t.w.world->firstComponent(t.w.registry.get(t.city ? "snowman2" : "snowman"));
    }
    ASSERT_TRUE(pickup) << "none on the roadside";
    const float size = t.w.object("ScoreLabel").get<Text>()->fontSize;
    pickup->onTriggerEnter(*t.w.object("auto(Clone)").get<BoxCollider>());
    t.w.frames(2);
    ASSERT_TRUE(t.w.find("Points"));
    GameObject& points = t.w.object("Points");
    EXPECT_LT(t.w.object("ScoreLabel").get<Text>()->fontSize, size * 1.12f) << "the score swells as much as ever";
    const float low = points.get<UiRect>()->offset.y;
    t.w.frames(30);
    const float climb = points.get<UiRect>()->offset.y - low;
    EXPECT_GT(climb, 0) << "the words stand still";
    EXPECT_LT(climb, 20) << "the words climb as fast as ever";
    t.w.frames(20);  // past the middle of their life
    EXPECT_LT(points.get<UiRect>()->opacity, 1) << "the words no longer fade";
    // The shake runs on, only with nothing in it; off again, it moves the camera at its next step.
    EXPECT_GT(t.w.component<shake>("LUMORA").Extrashake, 0.5f);
    t.w.store->writeFloat("reducedMotion", 0);
    t.w.frames(6);
    EXPECT_NE(t.w.object("LUMORA").transform().localPosition, rest) << "the shake had stopped";
    // The crash's fire and smoke, calmed.
    t.w.store->writeFloat("reducedMotion", 1);
    t.crash();
    for (const char* name : {"explosion(Clone)", "Smoke"}) {
      const ParticleSystem& burst = t.w.component<ParticleSystem>(name);
      SCOPED_TRACE(name);
      EXPECT_EQ(burst.timesPlayed(), 1);
      EXPECT_LT(burst.count, name == std::string("Smoke") ? 20 : 45);
      EXPECT_LT(burst.speed, name == std::string("Smoke") ? 2.0f : 4.5f);
    }
  }
}

TEST(RunScreen, TheCardNeverAsksForAnUnlockTheRunHasJustMade) {
  // Everything that opens the City is reached but the check after this run has not yet come.
  Track t("LumoraScene", {{"totalDrived", 50000},
                          {"snowmenSmashed", 10},
                          {"ennatys4", 800},
                          {"giftOpened", 1},
                          {"Notif1", 1},
                          {"Notif2", 1},
                          {"Notif3", 1},
                          {"Notif4", 1}});
  t.start();
  t.w.frames(30);
  for (int i = 0; i < 60 * 60 && t.playing(); ++i) t.w.frames(1);
  for (int i = 0; i < 120 && !t.shown("ResultCard"); ++i) t.w.frames(1);
  ASSERT_TRUE(t.shown("ResultCard"));
  for (int i = 0; i < 90; ++i) {
    t.w.frames(1);
    if (t.shown("MapNotice")) {
      EXPECT_EQ(t.text("CardUnlock"), "") << "the card asks for the City under its notice";
    }
  }
  EXPECT_EQ(t.w.store->readFloat("SecondMapUnlocked"), 1);
  EXPECT_TRUE(t.shown("MapNotice"));
  EXPECT_EQ(t.text("CardUnlock"), "");
}

TEST(RunScreen, TheCardAddsUpTheRunAndNamesTheNextUnlock) {
  struct Case {
    const char* scene;
    float total;          // totalDrived before the run
    float cityOpen;       // SecondMapUnlocked
    float record;         // the record at speed 2 before the run
    float carThreshold;   // the next car's total, 0 for none
    const char* nextCar;  // what the card says after the points
  };
  for (const Case& c : {
           Case{"LumoraScene", 0, 0, 0, 20000, "more total points unlock the Travel van"},
           Case{"LumoraScene", 30000, 0, 1e5f, 40000, "more total points unlock the Rock van"},
           Case{"LumoraScene", 50000, 0, 0, 0, "Unlock every Countryside car to open the City"},
           Case{"LumoraScene", 50000, 1, 0, 0, ""},
           Case{"LumoraScene2", 59000, 1, 1e5f, 60000, "more total points unlock the Snowplow"},
       }) {
    SCOPED_TRACE(std::string(c.scene) + " with a total of " + numberText(c.total));
    const char* recordKey = std::string(c.scene) == "LumoraScene" ? "ennatys2" : "ennatys6";
    // Counters kept from earlier runs: the card counts only what this run adds to them.
    Track t(c.scene, {{"totalDrived", c.total},
                      {"SecondMapUnlocked", c.cityOpen},
                      {recordKey, c.record},
                      {"snowmenSmashed", 7},
                      {"presentsCollected", 5},
                      {"nearMisses", 3}});
    t.start();
    t.w.frames(30);
    // A pickup taken in the run, as pickups count: its saved counter moves.
    SaveStore& store = *t.w.store;
    store.writeFloat("snowmenSmashed", store.readFloat("snowmenSmashed") + 1);
    t.crash();
    ASSERT_TRUE(t.shown("ResultCard"));
    const float points = t.points();
    EXPECT_EQ(t.text("CardScore"), "Score " + groupedNumberText(points));
    const bool beaten = points > c.record;
    EXPECT_EQ(t.text("CardRecord"), beaten ? "New Highscore!" : "");
    EXPECT_EQ(t.text("CardBest"), std::string("Best at speed 2 on the ") + (t.city ? "City" : "Countryside") + ": " +
                                      groupedNumberText(beaten ? points : c.record));
    auto taken = [&](const char* key, float before, const char* one, const char* many) {
      const float n = store.readFloat(key) - before;
      return groupedNumberText(n) + " " + (n == 1 ? one : many);
    };
    std::string collected = taken("snowmenSmashed", 7, "snowman", "snowmen");
    if (t.city) {
      collected += "  \xC2\xB7  " + taken("presentsCollected", 5, "present", "presents") + "  \xC2\xB7  " +
                   taken("nearMisses", 3, "near miss", "near misses");
    }
    EXPECT_EQ(t.text("CardCollected"), collected);
    std::string next = c.carThreshold > 0 ? groupedNumberText(c.carThreshold - c.total - points) + " " + c.nextCar
                                          : std::string(c.nextCar);
    EXPECT_EQ(t.text("CardUnlock"), next);
  }
}

}  // namespace
}  // namespace lumora::test
