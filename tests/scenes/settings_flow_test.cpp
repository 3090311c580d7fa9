// The settings screen of the real tracks, used as a player would: graphics, music, volume, the
// credits' gift and a link, then an erase that reloads the first track; the credits and the
// resolutions take the whole screen's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/Widgets.h"
#include "game/Components.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

// Writes the script into `dir` and runs the program on the City with a data folder inside the same
// `dir`, so a test that makes its own TempDir starts with nothing saved. Standard output holds the
// store dump first and the scene dump second, and callers must read them in that order. The exit
// status is left for the caller to check.
ProcessResult play(const TempDir& dir, const std::string& script, double seconds) {
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program is launched to read it.
  std::ofstream(dir.path() / "input.txt") << script;
  return runLumora({"--headless", "--scene", "LumoraScene2", "--seed", "1", "--seconds", std::to_string(seconds),
                    "--input", (dir.path() / "input.txt").string(), "--dump-store", "--dump-scene", "--data-dir",
                    (dir.path() / "data").string()});
}

// The last step comes at 2.7 s, so a run has to last longer than that, and steps appended to this
// script need later times. That last step leaves the credits, so the settings controls can be
// clicked again afterwards.
const std::string kSettings =
    "2 click OpenSettings\n"
    "2.1 click GraphicSetting\n"
    "2.2 click MusicSettingsButton\n"
    "2.3 slider Slider -20\n"
    "2.4 click CreditsButton\n"
    "2.5 click ClosedGift\n"
    "2.6 click ComposerLink\n"
    "2.7 click Back\n";

TEST(SettingsFlow, EveryButtonThatIsClickedSounds) {
  for (const char* scene : {"LumoraScene", "LumoraScene2"}) {
    SCOPED_TRACE(scene);
    TestWorld w(registerGameComponents, LUMORA_REAL_ASSETS);
    w.world->loadSceneNow(scene);
    w.frames(2);
    // Each clickable button either plays the menu click itself or has an action that sounds (the
    // speed buttons click through the speed level; Play starts a run with its own sound).
    for (GameObject* o : w.world->objects()) {
      const Button* b = o->get<Button>();
      // A button without an action has nothing to confirm, so it may stay silent.
      if (!b || b->onClick.empty()) continue;
      const bool ownSound = o->name() == "SpeedDown" || o->name() == "SpeedUp" || o->name() == "Play";
      // Checked both ways: a missing click sound fails, and so does a menu click on a button whose
      // action already sounds.
      EXPECT_EQ(static_cast<bool>(b->clickSound), !ownSound) << o->name();
    }
    // The two that were silent, clicked as a player clicks them.
    const AudioSource& click = w.component<AudioSource>("Click");
    for (const char* name : {"OpenSettings", "SettingsBackButton"}) {
      // Both buttons are counted on the same source, so each is measured from the count just
      // before its own click.
      const int before = click.timesPlayed();
      w.object(name).get<Button>()->click();
      w.frames(1);
      EXPECT_EQ(click.timesPlayed(), before + 1) << name;
    }
  }
}

TEST(SettingsFlow, TheResolutionListMarksTheSizeTheGameHasNow) {
  for (const char* scene : {"LumoraScene", "LumoraScene2"}) {
    SCOPED_TRACE(scene);
    TestWorld w(registerGameComponents, LUMORA_REAL_ASSETS);
    // Set before the scene loads, so the size to be marked at the first opening is known.
    w.world->display().setResolution(1280, 720, false);
    w.world->loadSceneNow(scene);
    w.frames(2);
    auto click = [&](const char* name) {
      w.object(name).get<Button>()->click();
      w.frames(2);
    };
    auto words = [&](const char* name) { return w.object(name).get<Text>()->text; };
    click("OpenSettings");
    click("ResolutionsButton");
    EXPECT_EQ(words("720"), "1280 x 720 (now)");
    EXPECT_EQ(words("1080"), "1920 x 1080");
    click("1080");
    // The old row is read again as well, since marking the new size must also clear the previous
    // mark.
    EXPECT_EQ(words("720"), "1280 x 720");
    EXPECT_EQ(words("1080"), "1920 x 1080 (now)");
    click("FullScreen");
    EXPECT_EQ(words("1080"), "1920 x 1080") << "in full screen no window size is the game's";
    EXPECT_EQ(words("FullScreen"), "Full screen (now)");
  }
}

TEST(SettingsFlow, ChoicesAreSavedAndTheLinkIsOnlyRecordedHeadless) {
  TempDir dir;
  ProcessResult r = play(dir, kSettings, 3);
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream out(r.out);
  nlohmann::json store;
  // Reads one JSON value only; the scene dump behind it stays unread.
  out >> store;
  EXPECT_EQ(store["isHighSave"], 1) << "graphics toggled to low";
  // The store starts empty and one click turns the default 0 into 1; a second click in the script
  // would change what is expected here.
  EXPECT_EQ(store["musaSetti"], 1) << "music moved on to the alternative";
  EXPECT_EQ(store["volyymiSave"], -20);
  EXPECT_EQ(store["giftOpened"], 1);
  EXPECT_NE(r.err.find("would open https://"), std::string::npos) << r.err;
}

TEST(SettingsFlow, EraseEmptiesTheStoreAndReloadsTheFirstTrackWithOneMusicObject) {
  TempDir dir;
  // Yes is clicked at 3.1 s and the reload follows 5 s later, at about 8.1 s, so a 9 s run dumps
  // the reloaded track.
  ProcessResult r = play(dir, kSettings + "3 click Savedata\n3.1 click Yes\n", 9);
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream out(r.out);
  nlohmann::json store, scene;
  out >> store >> scene;
  EXPECT_FALSE(store.contains("giftOpened"));
  EXPECT_FALSE(store.contains("volyymiSave"));
  int music = 0, marker = 0;
  for (const auto& o : scene) {
    music += o["name"] == "MusicMaster(Clone)";
    marker += o["name"] == "Scene2";
  }
  EXPECT_EQ(music, 1);
  EXPECT_EQ(marker, 0) << "the first track was loaded";
}

TEST(SettingsFlow, ThePanelsTakeTheSettingsControlsAwayWithEverythingBesideThem) {
  for (const char* track : {"LumoraScene", "LumoraScene2"}) {
    TestWorld w(registerGameComponents, LUMORA_REAL_ASSETS);
    w.world->loadSceneNow(track);
    w.frames(2);
    auto click = [&](const char* name) {
      // A failed ASSERT returns from this lambda only, not from the test, and it needs the lambda
      // to return void.
      ASSERT_TRUE(w.find(name)) << track << ": " << name;
      w.find(name).get<Button>()->click();
      w.frames(1);
    };
    // What of the settings screen stands on the screen outside `panel`: the screen's own frame only.
    auto besidePanel = [&](const GameObject& screen, const GameObject* panel) {
      std::vector<std::string> names;
      for (GameObject* o : w.world->objects()) {
        if (!o->shown() || !o->get<UiRect>() || o == &screen) continue;
        bool inScreen = false, inPanel = false;
        // The walk starts at the object itself, so the panel counts as inside the panel. With a
        // null `panel` nothing matches, and every shown part of the screen is listed.
        for (const GameObject* p = o; p; p = p->parent()) {
          inScreen = inScreen || p == &screen;
          inPanel = inPanel || p == panel;
        }
        if (inScreen && !inPanel) names.push_back(o->name());
      }
      return names;
    };
    click("OpenSettings");
    GameObject& screen = w.object("SettingsScreen");
    // The baseline for the comparison after each Back; being vectors, the lists must agree in
    // order as well as in names.
    const std::vector<std::string> controls = besidePanel(screen, nullptr);
    // Proves the baseline holds real controls; with an empty one, the later comparisons could pass
    // without showing anything.
    for (const char* part : {"GraffaLabel", "MusaLabel", "VolumeLabel", "ResolutionsButton"}) {
      EXPECT_NE(std::find(controls.begin(), controls.end(), part), controls.end()) << track << ": " << part;
    }
    // The first element is spelled as a pair because the list's type is deduced from it; the
    // second, in bare braces, is converted to that type.
    for (auto [opener, panel] : {std::pair{"CreditsButton", "Credits"}, {"ResolutionsButton", "Resolutions"}}) {
      click(opener);
      EXPECT_EQ(besidePanel(screen, &w.object(panel)), std::vector<std::string>{}) << track << ": " << panel;
      click("Back");
      EXPECT_EQ(besidePanel(screen, nullptr), controls) << track << ": back from " << panel;
    }
  }
}

}  // namespace
}  // namespace lumora::test
