// The how-to of a first launch, on both real tracks, headless: it stands over a first launch and
// nowhere else, goes at the first press of anything (which does what it always does), never comes
// back on its own, and the settings show it again with the keys as bound.
#include <gtest/gtest.h>

#include <string>

#include "core/SpeedSettings.h"
#include "engine/input/Bindings.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/store/SaveStore.h"
#include "engine/ui/Widgets.h"
#include "game/Components.h"
#include "hud/howToPlay.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

// Each test body runs once for each scene name given at the end of the file; GetParam() is that
// name.
class HowTo : public ::testing::TestWithParam<const char*> {
 protected:
  TestWorld w{registerGameComponents, LUMORA_REAL_ASSETS};
  // Values in `saved` reach the store before the scene loads, so the scene starts on them as on
  // progress from earlier launches. The wait for the car ends after 300 frames at the latest,
  // without failing by itself.
  void load(std::initializer_list<std::pair<const char*, float>> saved = {}) {
    for (const auto& [key, value] : saved) w.store->writeFloat(key, value);
    w.world->loadSceneNow(GetParam());
    for (int i = 0; i < 300 && !w.find("auto(Clone)"); ++i) w.frames(1);
    w.frames(1);
  }
  bool shown() { return w.object("HowTo").shown(); }
  // The two tracks keep `playing` in different component types, so the scene's name picks which
  // one to ask.
  bool playing() {
    return std::string(GetParam()) == "LumoraScene2" ? w.component<SpeedSettings2>("SpeedNumber").playing
                                                     : w.component<SpeedSettings>("SpeedNumber").playing;
  }
};

TEST_P(HowTo, AFirstLaunchShowsItUntilTheFirstPressWhichStartsTheRun) {
  load();
  EXPECT_TRUE(shown());
  EXPECT_EQ(w.store->readFloat(kHowToSeenKey), 0) << "nothing saved until it is put away";
  EXPECT_NE(w.object("HowTo").get<Text>()->text.find("Steer with ← / → or A / D, or the arrows on the screen"),
            std::string::npos);
  w.input.pressKey(Key::Space);
  w.frames(1);
  EXPECT_FALSE(shown());
  EXPECT_TRUE(playing()) << "the press does what it always does";
  EXPECT_EQ(w.store->readFloat(kHowToSeenKey), 1);
}

TEST_P(HowTo, AClickPutsItAwayAndItNeverComesBackOnItsOwn) {
  load();
  w.input.setButton(0, true);
  w.frames(1);
  w.input.setButton(0, false);
  w.frames(1);
  EXPECT_FALSE(shown());
  // The same world loads the scene again with its store kept, so what the click saved has to keep
  // the how-to away.
  w.world->loadSceneNow(GetParam());
  w.frames(2);
  EXPECT_FALSE(shown()) << "saved as seen";
}

TEST_P(HowTo, APlayerWithRunsBehindThemIsNotShownIt) {
  // The seen key is left unwritten here: a driven total of 250 is enough to hide the how-to.
  load({{"totalDrived", 250}});
  EXPECT_FALSE(shown());
}

TEST_P(HowTo, TheSettingsShowItAgainWithTheKeysAsBound) {
  // The saved 13 puts J in place of the left arrow in the text, while the saved 0 leaves D
  // standing as the second key for right.
  load({{kHowToSeenKey, 1}, {"keySteerLeft", 13}, {"keySteerRight2", 0}});
  ASSERT_FALSE(shown());
  w.world->post([&] { w.component<Button>("HowToButton").click(); });
  w.frames(1);
  ASSERT_TRUE(w.object("HowTo").get<Text>()) << "the how-to is a label";
  EXPECT_NE(w.object("HowTo").get<Text>()->text.find("Steer with J / → or A / D,"), std::string::npos)
      << w.object("HowTo").get<Text>()->text;
  // One more frame with no new input: the press that opened the how-to must not also count as the
  // one that puts it away.
  w.frames(1);
  EXPECT_TRUE(w.object("HowTo").activeSelf()) << "the click that showed it does not put it away";
  w.input.pressKey(Key::Left);
  w.frames(1);
  EXPECT_FALSE(w.object("HowTo").activeSelf());
}

// Four tests on two scenes make eight runs.
INSTANTIATE_TEST_SUITE_P(BothTracks, HowTo, ::testing::Values("LumoraScene", "LumoraScene2"));

}  // namespace
}  // namespace lumora::test
