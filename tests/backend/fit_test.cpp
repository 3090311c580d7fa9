// Every screen of both tracks, in English and every language the build has a catalog of, at the
// smallest and a middling window: each label's words fit their box, none cut, none running over
// and none set much smaller than the screen asks to squeeze in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameWindow.h"
#include "engine/text/Translate.h"
#include "engine/ui/Widgets.h"

namespace lumora::test {
namespace {

/// Every language the game offers; one the build has no catalog of is skipped.
std::vector<std::string> languagesOffered() {
  std::vector<std::string> out;
  for (const Language& l : languages()) out.emplace_back(l.code);
  return out;
}

/// One step of the tour: a click on `button`, then a look at the screen it opens (none: a click
/// that only closes one).
struct Step {
  const char* button;
  const char* screen;
};

// Every screen a player can open from the main screen, and each message their buttons bring up.
constexpr Step kTour[] = {
    {"OpenShop", "the shop"},
    {"Car1", "the shop, car 1"},
    {"Car2", "the shop, car 2"},
    {"Car3", "the shop, car 3"},
    {"Car4", "the shop, car 4"},
    {"Car5", "the shop, car 5"},
    {"Car6", "the shop, car 6"},
    {"Close", nullptr},
    {"OpenMaps", "the tracks"},
    {"Map1", "the tracks, the first"},
    {"Map2", "the tracks, the second"},
    {"Close", nullptr},
    {"OpenBoard", "the board"},
    {"Close", nullptr},
    {"OpenSettings", "the settings"},
    {"Savedata", "erase data?"},
    {"No", nullptr},
    {"CreditsButton", "the credits"},
    {"Back", nullptr},
    {"ResolutionsButton", "the resolutions"},
    {"Back", nullptr},
    {"ControlsButton", "the controls"},
    {"Cell0", "the controls, listening"},
    {"ResetBindings", "the controls, defaults"},
    {"Back", nullptr},
    {"BoardSwitch", "the board's opt-in"},
    {"OK", "the board's opt-in, refused"},
    {"Cancel", nullptr},
    {"HowToButton", "how to play"},
    {"SettingsBackButton", nullptr},  // puts the how-to away, and closes the settings under it
};

/// What the screen shows now, checked: each label that does not fit is a failure.
void look(GameWindow& g, const std::string& where, const std::string& screen, bool paused = false) {
  g.redraw(paused);
  for (const Ui::Misfit& m : g.misfits())
    ADD_FAILURE() << where << ", " << screen << ": " << m.where << " \"" << m.text << "\" " << m.how;
}

void tourOf(GameWindow& g, const std::string& where) {
  look(g, where, "the main screen");
  look(g, where, "paused", true);
  for (const char* notice : {"CarNotice", "MapNotice", "GiftNotice"}) {
    GameObject& o = g.w.object(notice);
    o.setActive(true);
    look(g, where, notice);
    o.setActive(false);
  }
  for (const Step& step : kTour) {
    g.click(step.button);
    if (step.screen) look(g, where, step.screen);
  }
  // A run to its end, then the card after it.
  g.click("Play");
  for (int frame = 0; frame < 60 * 30 && !g.w.object("ResultCard").shown(); ++frame) g.w.frames(1);
  ASSERT_TRUE(g.w.object("ResultCard").shown()) << where << ": the run ends";
  g.w.frames(60);  // the unlock line comes half a second later
  look(g, where, "the card after a run");
}

// One test for each language, so that each runs as a test of its own, beside the others.
class Fit : public ::testing::TestWithParam<std::string> {};

TEST_P(Fit, EveryLabelFitsOnEveryScreen) {
  startTranslations(LUMORA_LOCALE_DIR);
  if (!hasCatalog(GetParam())) GTEST_SKIP() << "the build has no catalog of " << GetParam() << " (po/LINGUAS)";
  useLanguage(GetParam());
  for (const char* track : {"LumoraScene", "LumoraScene2"}) {
    for (std::pair<int, int> size : {std::pair{854, 480}, std::pair{1280, 720}}) {
      const std::string where =
          GetParam() + ", " + track + ", " + std::to_string(size.first) + "x" + std::to_string(size.second);
      SCOPED_TRACE(where);
      // Low graphics draws the same labels, sooner; both tracks open, as a player who has them.
      GameWindow g(track, {{"isHighSave", 1}, {"SecondMapUnlocked", 1}, {"howToSeen", 1}}, size);
      tourOf(g, where);
    }
  }
  useLanguage("en");
}

INSTANTIATE_TEST_SUITE_P(Languages, Fit, ::testing::ValuesIn(languagesOffered()),
                         [](const ::testing::TestParamInfo<std::string>& language) { return language.param; });

}  // namespace
}  // namespace lumora::test
