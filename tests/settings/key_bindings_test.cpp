// The Controls panel on both real tracks, headless: a binding's button listens for the next key
// or controller button and saves it, one in use or kept by the menus is refused with a message
// while the panel listens on, Escape gives up, and Defaults puts every binding back.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/Bindings.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/store/SaveStore.h"
#include "engine/ui/Widgets.h"
#include "game/Components.h"
#include "settings/keyBindings.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

using namespace keys;

class Controls : public ::testing::TestWithParam<const char*> {
 protected:
  TestWorld w{registerGameComponents, LUMORA_REAL_ASSETS};
  void SetUp() override {
    w.world->loadSceneNow(GetParam());
    w.frames(2);
    press("OpenSettings");
    press("ControlsButton");
  }
  /// Clicks a button as the pointer or the focus would, in the next frame.
  void press(const char* button) {
    w.world->post([this, button] { w.component<Button>(button).click(); });
    w.frames(1);
  }
  void hear(int code) {
    w.input.hear(code);
    w.frames(1);
  }
  std::string cell(int i) { return w.object("Cell" + std::to_string(i)).get<Text>()->text; }
  std::string message() { return w.object("ControlsMessage").get<Text>()->text; }
  float saved(Action a, Slot s) { return w.store->readFloat(Bindings::savedKey(a, s)); }
};

TEST_P(Controls, ABindingListensForItsNextKeyAndSavesIt) {
  ASSERT_TRUE(w.object("Controls").shown()) << "the panel opens over the settings";
  EXPECT_EQ(cell(0), "←");
  EXPECT_EQ(cell(2), "D-pad left");
  EXPECT_EQ(cell(13), "-") << "full screen has no second key";
  press("Cell0");
  EXPECT_TRUE(w.input.listening()) << "the window hands on keys as they are";
  EXPECT_EQ(cell(0), "...");
  hear(kPadA);
  EXPECT_EQ(message(), "Press a key on the keyboard: choose another");
  hear(13);
  EXPECT_FALSE(w.input.listening());
  EXPECT_EQ(cell(0), "J");
  EXPECT_EQ(message(), "Steer left: J");
  EXPECT_EQ(saved(Action::SteerLeft, Slot::Key1), 13);

  press("Cell11");  // pause's button
  hear(kPadBase + 2);
  EXPECT_EQ(cell(11), "X");
  EXPECT_EQ(saved(Action::Pause, Slot::Pad), kPadBase + 2);
}

TEST_P(Controls, AKeyInUseIsRefusedAndEscapeKeepsTheBinding) {
  press("Cell3");  // steer right's first key
  hear(kA);
  EXPECT_EQ(message(), "A already steers left: choose another");
  EXPECT_TRUE(w.input.listening()) << "it listens on for another";
  hear(kTab);
  EXPECT_EQ(message(), "Tab is kept for the menus: choose another");
  hear(kEscape);
  EXPECT_FALSE(w.input.listening());
  EXPECT_EQ(message(), "Kept as it was");
  EXPECT_EQ(cell(3), "→");
  EXPECT_EQ(saved(Action::SteerRight, Slot::Key1), 0) << "nothing saved";
}

TEST_P(Controls, DefaultsPutsEveryBindingBackAndClosingStopsListening) {
  press("Cell6");
  hear(22);  // S starts a run
  ASSERT_EQ(cell(6), "S");
  press("ResetBindings");
  EXPECT_EQ(cell(6), "Space");
  EXPECT_EQ(Bindings::read([&](const std::string& k) { return w.store->readFloat(k); }), Bindings::defaults());
  press("Cell9");
  w.object("SettingsScreen").setActive(false);  // the settings closed under it
  w.frames(1);
  EXPECT_FALSE(w.input.listening()) << "a closed panel hears no more";
}

INSTANTIATE_TEST_SUITE_P(BothTracks, Controls, ::testing::Values("LumoraScene", "LumoraScene2"));

}  // namespace
}  // namespace lumora::test
