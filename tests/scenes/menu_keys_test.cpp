// The menus played with keys alone on both real tracks, headless, as the windowed loop hands the
// keys on: Tab and the arrows over the main screen and into the shop, Return pressing what has the
// focus (never a run while a menu is open), Escape closing one screen at a time and pausing only
// when none is left, and Return starting a run where nothing has the focus.
#include <gtest/gtest.h>

#include <string>

#include "core/SpeedSettings.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/MenuFocus.h"
#include "game/Components.h"
#include "garage/ShopMenu.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

class MenuKeys : public ::testing::TestWithParam<const char*> {
 protected:
  TestWorld w{registerGameComponents, LUMORA_REAL_ASSETS};
  MenuFocus focus;
  bool paused = false;
  bool city() const { return std::string(GetParam()) == "LumoraScene2"; }
  void SetUp() override {
    // The second car of each track unlocked; the how-to seen.
    for (const char* key : {"snowmenSmashed", "presentsCollected"}) w.store->writeFloat(key, 10);
    w.store->writeFloat("howToSeen", 1);
    w.world->loadSceneNow(GetParam());
    for (int i = 0; i < 300 && !w.find("auto(Clone)"); ++i) w.frames(1);
    w.frames(1);
  }
  /// A key of the menus and the frame after it.
  void press(const MenuKey& key) {
    focus.press(*w.world, key, paused);
    if (!paused) w.frames(1);
  }
  void tab(int times = 1) {
    for (int i = 0; i < times; ++i) press(MenuKey::moving(MenuMove::Next));
  }
  /// Tabs on until `name` has the focus; false when a round of the screen never gets there.
  bool tabTo(const std::string& name) {
    for (int i = 0; i < 40 && focused() != name; ++i) tab();
    return focused() == name;
  }
  std::string focused() {
    GameObject* f = focus.focused(*w.world);
    return f ? f->name() : "none";
  }
  bool playing() const {
    return city() ? w.component<SpeedSettings2>("SpeedNumber").playing
                  : w.component<SpeedSettings>("SpeedNumber").playing;
  }
  float selectedCar() const {
    return city() ? w.component<ShopMenu2>("Shop").selectedCar : w.component<ShopMenu>("Shop").selectedCar;
  }
  bool shown(const char* name) const { return w.object(name).shown(); }
  const MenuKey returnKey = MenuKey::accepting(Key::Return), escape = MenuKey::backing(true);
};

TEST_P(MenuKeys, KeysAloneChooseACarAndStartARun) {
  tab();
  EXPECT_EQ(focused(), "Play") << "the first Tab shows the focus where Return was";
  ASSERT_TRUE(tabTo("OpenShop"));
  press(returnKey);
  ASSERT_TRUE(shown("ShopScreen"));
  EXPECT_FALSE(playing()) << "Return pressed the focused button, and started no run";
  EXPECT_EQ(focused(), "Car1");
  press(MenuKey::moving(MenuMove::Right));
  EXPECT_EQ(focused(), "Car2");
  press(returnKey);
  EXPECT_EQ(selectedCar(), 2);
  press(MenuKey::accepting(Key::Space));
  press(MenuKey::accepting(Key::Space));
  w.input.pressKey(Key::Left);  // a steering key: no run while the shop is open
  w.frames(1);
  EXPECT_FALSE(playing());
  press(escape);
  EXPECT_FALSE(shown("ShopScreen"));
  EXPECT_FALSE(paused) << "Escape closed the shop and paused nothing";
  EXPECT_EQ(focused(), "OpenShop") << "the focus is back where the shop was opened";
  for (int i = 0; i < 120 && !w.find("auto(Clone)"); ++i) w.frames(1);  // the new car
  w.frames(1);
  ASSERT_TRUE(tabTo("Play"));
  press(returnKey);
  EXPECT_TRUE(playing());
}

TEST_P(MenuKeys, EscapeClosesOneScreenAtATimeAndPausesOnlyWhenNoneIsLeft) {
  ASSERT_TRUE(tabTo("OpenSettings"));
  press(returnKey);
  ASSERT_TRUE(tabTo("CreditsButton"));
  press(returnKey);
  ASSERT_TRUE(shown("Credits"));
  press(escape);
  EXPECT_FALSE(shown("Credits"));
  EXPECT_TRUE(shown("SettingsScreen"));
  EXPECT_EQ(focused(), "CreditsButton");
  press(MenuKey::backing(false));  // a controller's B
  EXPECT_FALSE(shown("SettingsScreen"));
  press(MenuKey::backing(false));
  EXPECT_FALSE(paused) << "B never pauses";
  press(escape);
  EXPECT_TRUE(paused);
  press(returnKey);
  press(MenuKey::moving(MenuMove::Next));
  EXPECT_EQ(focused(), "OpenSettings") << "nothing but Escape works while paused";
  press(escape);
  EXPECT_FALSE(paused);
  EXPECT_FALSE(shown("SettingsScreen"));
}

TEST_P(MenuKeys, WhereNothingHasTheFocusReturnAndTheSteeringKeysStartARun) {
  press(MenuKey::accepting(std::nullopt));
  EXPECT_FALSE(playing()) << "a Return bound to nothing does nothing";
  press(returnKey);
  EXPECT_TRUE(playing());
}

INSTANTIATE_TEST_SUITE_P(BothTracks, MenuKeys, ::testing::Values("LumoraScene", "LumoraScene2"));

}  // namespace
}  // namespace lumora::test
