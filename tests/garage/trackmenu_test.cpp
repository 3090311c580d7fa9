// The track menu of both tracks: track 2 only behind a flag of exactly 1, the texts, no opening
// during a run, the cross-fade and the load 0.3 s after confirming, nothing without a choice or
// without a working transition, partners missing; and the game's two scenes changed into each
// other through their own menus, with the music playing on.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/SpeedSettings.h"
#include "effects/fadeInOut.h"
#include "engine/anim/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Widgets.h"
#include "game/Components.h"
#include "garage/MapMenu.h"
#include "garage/lukkoMapScript.h"
#include "settings/MusicScript.h"
#include "support/TestWorld.h"
#include "support/TrackRig.h"

namespace lumora::test {
namespace {

// Scenes "LumoraScene" and "LumoraScene2" (with "Scene2"): the speed level, the track menu with
// its lock icon on "MapMenu", its hidden screen Canvas/MapScreen (Info, Map2, Lock), a
// "Crossfade" with an animator, and a MusicMasterMaster making the music and transition objects.
const std::string kAssets = std::string(LUMORA_TEST_ASSETS) + "/../garage/assets-trackmenu";

constexpr const char* kCityText =
    "The City, time to go shopping! Unlocked by collecting all the cars from the Countryside.";

int copies(const TestWorld& w, const std::string& name) {
  int n = 0;
  for (GameObject* o : w.world->objects()) n += o->name() == name && !o->destroyed();
  return n;
}

/// The triggers the current scene's "Crossfade" has had.
std::vector<std::string> crossfade(const TestWorld& w) {
  std::vector<std::string> out;
  if (Animator* a = w.find("Crossfade").get<Animator>()) {
    for (const auto& f : a->fired()) out.push_back(f.trigger);
  }
  return out;
}

/// Calls a registered operation of the first component of `type`, as a button bound to it does.
void call(TestWorld& w, const std::string& type, const std::string& operation) {
  const ComponentType& t = w.registry.get(type);
  Component* c = w.world->firstComponent(t);
  if (!c) throw std::logic_error("no " + type + " in the scene");
  const Operation* op = t.operation(operation);
  if (!op) throw std::logic_error(type + " has no operation " + operation);
  op->call(*c, 0);
}

template <class Track>
struct MenuRig {
  static constexpr bool two = Track::number == 2;
  TestWorld w{registerGameComponents, kAssets};
  ObjectRef menuObject;  ///< this scene's menu; none once another scene (or this one afresh) is loaded

  /// Saves "SecondMapUnlocked" (none: missing), loads the track's scene, or inline JSON, and runs
  /// its first frame.
  explicit MenuRig(std::optional<float> unlocked = {}, const std::string& inlineScene = "") {
    if (unlocked) w.store->writeFloat("SecondMapUnlocked", *unlocked);
    if (inlineScene.empty()) {
      w.world->loadSceneNow(two ? "LumoraScene2" : "LumoraScene");
    } else {
      w.load(inlineScene);
    }
    w.frames(1);
    menuObject = w.find("MapMenu");
  }

  MapMenuT<Track>& menu() { return w.component<MapMenuT<Track>>("MapMenu"); }
  void press(const std::string& operation) { call(w, two ? "MapMenu2" : "MapMenu", operation); }
  std::string info() { return w.component<Text>("Info").text; }
  /// The object's own shown flag (the lock icon's screen may be hidden around it).
  bool shown(const std::string& name) { return w.object(name).activeSelf(); }
  void run(bool on) { w.component<SpeedSettingsT<Track>>("SpeedNumber").playing = on; }
  bool sameScene() const { return static_cast<bool>(menuObject); }
  static const char* map1Text() {
    return two ? "Countryside, the original feel of the holidays." : "The Countryside, original feel of the holidays.";
  }
};

/// An inline scene of the track: the menu, the speed level and the screen, plus `extra` objects.
template <class Track>
std::string sceneWith(const std::string& extra,
                      const std::string& menuFields = R"(, "mapShopScreen": "Canvas/MapScreen",
                          "speedNumberi": "SpeedNumber", "infoText": "Canvas/MapScreen/Info", "lukot": "MapMenu")") {
  const std::string& s = kTrackSuffix<Track>;
  return R"({"objects": [
    {"name": "SpeedNumber", "components": [{"type": "SpeedSettings)" +
         s + R"("}]},
    {"name": "MapMenu", "components": [{"type": "MapMenu)" +
         s + "\"" + menuFields + R"(},
      {"type": "lukkoMapScript)" +
         s + R"(", "lukko": "Canvas/MapScreen/Lock"}]},
    {"name": "Canvas", "children": [{"name": "MapScreen", "shown": false, "children": [
      {"name": "Info", "components": [{"type": "Text", "text": "scene text"}]}, {"name": "Lock"}]}]})" +
         extra + "]}";
}

const std::string kMaster = R"(, {"name": "Master", "components": [{"type": "MusicMasterMaster", "MusicMaster": "music",
    "TransitionMaster": "transition", "MusicMasterMasterLocation": "Master"}]})";
const std::string kCrossfade = R"(, {"name": "Crossfade", "components": [{"type": "Animator"}]})";

template <class Track>
class MapMenuTest : public ::testing::Test {};
using Tracks = ::testing::Types<Track1, Track2>;
TYPED_TEST_SUITE(MapMenuTest, Tracks);

TYPED_TEST(MapMenuTest, TrackTwoIsChosenAndUnlockedOnlyByAFlagOfExactlyOne) {
  for (std::optional<float> flag : {std::optional<float>(), std::optional<float>(0), std::optional<float>(2),
                                    std::optional<float>(0.5f), std::optional<float>(-1), std::optional<float>(1)}) {
    const bool unlocked = flag == 1.0f;
    const std::string what = flag ? "flag " + std::to_string(*flag) : "no flag";
    MenuRig<TypeParam> r(flag);
    r.press("mapShopOpen");
    EXPECT_TRUE(r.shown("MapScreen")) << what;
    EXPECT_EQ(r.shown("Lock"), !unlocked) << what;

    r.press("SelectMap2");
    EXPECT_EQ(r.info(), kCityText) << what;
    EXPECT_EQ(r.menu().selectedMap, unlocked ? 2 : 0) << what;
    r.press("SelectMap1");
    EXPECT_EQ(r.info(), r.map1Text()) << what;
    EXPECT_EQ(r.menu().selectedMap, 1) << what;
    r.press("SelectMap2");
    EXPECT_EQ(r.menu().selectedMap, unlocked ? 2 : 1) << what << ": a locked press keeps the choice";

    r.press("mapShopClose");
    EXPECT_FALSE(r.shown("MapScreen")) << what;
    EXPECT_EQ(r.info(), "Select one!") << what;
    EXPECT_EQ(r.menu().selectedMap, unlocked ? 2 : 1) << what << ": closing keeps the choice";
  }
}

TYPED_TEST(MapMenuTest, OpeningDuringARunDoesNothing) {
  MenuRig<TypeParam> r(1);
  r.run(true);
  r.press("mapShopOpen");
  EXPECT_FALSE(r.shown("MapScreen"));
  EXPECT_TRUE(r.shown("Lock")) << "not even the lock is refreshed";
  r.run(false);
  r.press("mapShopOpen");
  EXPECT_TRUE(r.shown("MapScreen"));
  EXPECT_FALSE(r.shown("Lock"));
}

TYPED_TEST(MapMenuTest, ConfirmFadesOutAndLoadsTheChosenTrackAfterTheFade) {
  struct Case {
    const char* what;
    float flag;
    std::vector<std::string> presses;
    const char* scene;
  };
  for (const Case& c : std::vector<Case>{
           {"track 1", 0, {"SelectMap1"}, "LumoraScene"},
           {"track 2", 1, {"SelectMap2"}, "LumoraScene2"},
           {"track 1, then a locked track 2 pressed", 2, {"SelectMap1", "SelectMap2"}, "LumoraScene"},
           {"track 2, then track 1", 1, {"SelectMap2", "SelectMap1"}, "LumoraScene"},
       }) {
    MenuRig<TypeParam> r(c.flag);
    for (const auto& p : c.presses) r.press(p);
    r.press("ConfirmSelectedMap");
    EXPECT_EQ(crossfade(r.w), std::vector<std::string>{"Start"}) << c.what;
    // 0.3 s is 18 frames: the load comes at the end of the 18th.
    r.w.frames(17);
    EXPECT_TRUE(r.sameScene()) << c.what;
    r.w.frames(1);
    ASSERT_FALSE(r.sameScene()) << c.what << ": loaded, the current track afresh too";
    EXPECT_EQ(r.w.world->sceneName(), c.scene) << c.what;
    EXPECT_EQ(static_cast<bool>(r.w.find("Scene2")), std::string(c.scene) == "LumoraScene2") << c.what;
    r.w.frames(42);  // the transition time of 1 s
    EXPECT_EQ(crossfade(r.w), std::vector<std::string>{"End"}) << c.what << ": the fade-in in the new scene";
    EXPECT_EQ(copies(r.w, "TransitionMaster(Clone)"), 1) << c.what;
    EXPECT_EQ(copies(r.w, "MusicMaster(Clone)"), 1) << c.what;
  }
}

TYPED_TEST(MapMenuTest, ConfirmWithoutAChoiceDoesNothing) {
  struct Case {
    const char* what;
    float selectedMap;
    const char* press;  // pressed before confirming, or nullptr
  };
  for (const Case& c : std::vector<Case>{
           {"nothing chosen", 0, nullptr},
           {"only a locked track 2 pressed", 0, "SelectMap2"},
           {"a scene value naming no track", 3, nullptr},
           {"a scene value between the tracks", 1.5f, nullptr},
           {"a negative scene value", -1, nullptr},
       }) {
    MenuRig<TypeParam> r;
    r.menu().selectedMap = c.selectedMap;
    if (c.press) r.press(c.press);
    r.press("ConfirmSelectedMap");
    r.w.frames(100);
    EXPECT_TRUE(r.sameScene()) << c.what;
    EXPECT_EQ(crossfade(r.w), std::vector<std::string>{}) << c.what;
  }
}

TYPED_TEST(MapMenuTest, NoLoadIsScheduledWithoutAWorkingTransition) {
  struct Case {
    const char* what;
    std::string extra;
  };
  for (const Case& c : std::vector<Case>{
           {"no transition object", kCrossfade},
           {"a transition object without its fade", R"x(, {"name": "TransitionMaster(Clone)"})x" + kCrossfade},
           {"a transition object but no Crossfade", kMaster},
       }) {
    MenuRig<TypeParam> r(1, sceneWith<TypeParam>(c.extra));
    for (const char* choice : {"SelectMap1", "SelectMap2"}) {
      r.press(choice);
      EXPECT_NO_THROW(r.press("ConfirmSelectedMap")) << c.what;
      EXPECT_NO_THROW(r.w.frames(100)) << c.what;
      EXPECT_TRUE(r.sameScene()) << c.what << ", " << choice;
      EXPECT_EQ(crossfade(r.w), std::vector<std::string>{}) << c.what;
    }
  }
}

TEST(MapMenu, AMissingPartnerEndsOnlyWhatNeedsIt) {
  // Without the speed level the menu cannot tell a run, so it does not open.
  MenuRig<Track1> noSpeed(1, sceneWith<Track1>(kMaster + kCrossfade, R"(, "mapShopScreen": "Canvas/MapScreen",
      "infoText": "Canvas/MapScreen/Info", "lukot": "MapMenu")"));
  EXPECT_NO_THROW(noSpeed.press("mapShopOpen"));
  EXPECT_FALSE(noSpeed.shown("MapScreen"));
  EXPECT_TRUE(noSpeed.shown("Lock"));

  // Without the lock icons the screen still opens.
  MenuRig<Track1> noLocks(1, sceneWith<Track1>(kMaster + kCrossfade, R"(, "mapShopScreen": "Canvas/MapScreen",
      "speedNumberi": "SpeedNumber", "infoText": "Canvas/MapScreen/Info")"));
  EXPECT_NO_THROW(noLocks.press("mapShopOpen"));
  EXPECT_TRUE(noLocks.shown("MapScreen"));

  // Without the screen and the label the choice is still made and confirmed.
  MenuRig<Track1> bare(1, sceneWith<Track1>(kMaster + kCrossfade, R"(, "speedNumberi": "SpeedNumber")"));
  for (const char* op : {"mapShopOpen", "SelectMap1", "SelectMap2", "mapShopClose"}) {
    EXPECT_NO_THROW(bare.press(op)) << op;
  }
  EXPECT_EQ(bare.menu().selectedMap, 2);
  bare.press("ConfirmSelectedMap");
  bare.w.frames(18);
  EXPECT_EQ(bare.w.world->sceneName(), "LumoraScene2");
}

// The game's own two scenes, through their own menus, with their music: whatever the content of
// the tracks, each must carry the track menu, the speed level, the music maker and "Crossfade".
TEST(GameScenes, EachTrackLoadsTheOtherWithOneMusicObjectPlayingOn) {
  TestWorld w{registerGameComponents, LUMORA_REAL_ASSETS};
  w.store->writeFloat("SecondMapUnlocked", 1);
  w.store->writeFloat("musaSetti", 1);
  w.world->loadSceneNow("LumoraScene");
  w.frames(90);
  ASSERT_EQ(copies(w, "MusicMaster(Clone)"), 1);
  MusicScript& music = w.component<MusicScript>("MusicMaster(Clone)");
  ASSERT_TRUE(music.menumusa && music.pelimusa && music.pelimusa2);
  EXPECT_TRUE(music.menumusa->isPlaying());
  const int menuStarts = music.menumusa->timesPlayed();

  struct Leg {
    const char* menu;
    const char* select;
    const char* scene;
  };
  for (const Leg& leg : {Leg{"MapMenu", "SelectMap2", "LumoraScene2"}, Leg{"MapMenu2", "SelectMap1", "LumoraScene"}}) {
    call(w, leg.menu, "mapShopOpen");
    call(w, leg.menu, leg.select);
    call(w, leg.menu, "ConfirmSelectedMap");
    Animator* fade = w.find("Crossfade").get<Animator>();
    ASSERT_TRUE(fade) << leg.scene << ": the scene left has its Crossfade";
    EXPECT_EQ(fade->lastTrigger(), "Start") << leg.scene;
    w.frames(90);
    ASSERT_EQ(w.world->sceneName(), leg.scene);
    EXPECT_EQ(static_cast<bool>(w.find("Scene2")), std::string(leg.scene) == "LumoraScene2");
    EXPECT_EQ(crossfade(w), std::vector<std::string>{"End"}) << leg.scene;
    EXPECT_EQ(copies(w, "MusicMaster(Clone)"), 1) << leg.scene;
    EXPECT_EQ(copies(w, "TransitionMaster(Clone)"), 1) << leg.scene;
    EXPECT_TRUE(w.find("MusicMaster(Clone)").get<MusicScript>() == &music) << leg.scene;
    EXPECT_TRUE(music.menumusa->isPlaying()) << leg.scene;
    EXPECT_EQ(music.menumusa->timesPlayed(), menuStarts) << leg.scene << ": the load did not restart it";
  }

  // A run on track 2: the alternative game music, then, once the crash clears the run flag (the
  // real tracks are long, so the test clears it), the menu music again.
  call(w, "MapMenu", "SelectMap2");
  call(w, "MapMenu", "ConfirmSelectedMap");
  w.frames(120);
  ASSERT_TRUE(w.find("auto(Clone)")) << "a car stands at the start";
  call(w, "SpeedSettings2", "playButton");
  w.frames(1);
  EXPECT_TRUE(music.pelimusa2->isPlaying());
  EXPECT_FALSE(music.menumusa->isPlaying());
  w.frames(30);
  w.component<SpeedSettings2>("SpeedNumber").playing = false;
  w.frames(1);
  EXPECT_TRUE(music.menumusa->isPlaying());
  EXPECT_FALSE(music.pelimusa2->isPlaying());
}

}  // namespace
}  // namespace lumora::test
