// Every screen of both tracks, in English and every language the build has a catalog of, at the
// smallest and a middling window: each label's words fit their box, none cut, none running over
// and none set much smaller than the screen asks to squeeze in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameWindow.h"
#include "engine/text/Translate.h"
#include "engine/ui/Widgets.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> languagesBuilt() {
  std::vector<std::string> out{"en"};
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(LUMORA_LOCALE_DIR, ec)) {
    if (fs::exists(entry.path() / "LC_MESSAGES" / "lumora.mo")) out.push_back(entry.path().filename().string());
  }
  return out;
}

/// Takes the game through its screens as a player would, checking what each draws.
class Tour {
 public:
  Tour(GameWindow& g, std::string where) : g_(g), where_(std::move(where)) {}

  /// The screen as it stands now.
  void look(const std::string& screen) {
    g_.redraw();
    for (const Ui::Misfit& m : g_.misfits())
      ADD_FAILURE() << where_ << ", " << screen << ": " << m.where << " \"" << m.text << "\" " << m.how;
  }
  /// Clicks `button`, then looks.
  void press(const std::string& button, const std::string& screen) {
    g_.click(button);
    look(screen);
  }

 private:
  GameWindow& g_;
  std::string where_;
};

void tourOf(GameWindow& g, const std::string& where) {
  Tour t(g, where);
  t.look("the main screen");
  for (const char* notice : {"CarNotice", "MapNotice", "GiftNotice"}) {
    GameObject& o = g.w.object(notice);
    o.setActive(true);
    t.look(notice);
    o.setActive(false);
  }
  g.redraw(true);
  t.look("paused");

  t.press("OpenShop", "the shop");
  for (int car = 1; car <= 6; ++car) t.press("Car" + std::to_string(car), "the shop, car " + std::to_string(car));
  g.click("Close");
  t.press("OpenMaps", "the tracks");
  t.press("Map1", "the tracks, the first");
  t.press("Map2", "the tracks, the second");
  g.click("Close");
  t.press("OpenBoard", "the board");
  g.click("Close");

  t.press("OpenSettings", "the settings");
  t.press("Savedata", "erase data?");
  g.click("No");
  t.press("CreditsButton", "the credits");
  g.click("Back");
  t.press("ResolutionsButton", "the resolutions");
  g.click("Back");
  t.press("ControlsButton", "the controls");
  t.press("Cell0", "the controls, listening");
  t.press("ResetBindings", "the controls, defaults");
  g.click("Back");
  t.press("BoardSwitch", "the board's opt-in");
  t.press("OK", "the board's opt-in, refused");
  g.click("Cancel");
  t.press("HowToButton", "how to play");
  g.click("SettingsBackButton");  // puts the how-to away, and closes the settings under it

  // A run to its end, unseen, then the card after it.
  g.click("Play");
  for (int frame = 0; frame < 60 * 30 && !g.w.object("ResultCard").shown(); ++frame) g.w.frames(1);
  ASSERT_TRUE(g.w.object("ResultCard").shown()) << where << ": the run ends";
  g.w.frames(60);  // the unlock line comes half a second later
  t.look("the card after a run");
}

TEST(Fit, EveryLabelFitsOnEveryScreenInEveryLanguage) {
  startTranslations(LUMORA_LOCALE_DIR);
  for (const std::string& language : languagesBuilt()) {
    useLanguage(language);
    for (const char* track : {"LumoraScene", "LumoraScene2"}) {
      for (std::pair<int, int> size : {std::pair{854, 480}, std::pair{1280, 720}}) {
        const std::string where = language + ", " + track + ", " + std::to_string(size.first) + "x" +
                                  std::to_string(size.second);
        SCOPED_TRACE(where);
        // Low graphics draws the same labels, sooner; both tracks open, as a player who has them.
        GameWindow g(track, {{"isHighSave", 1}, {"SecondMapUnlocked", 1}, {"howToSeen", 1}}, size);
        tourOf(g, where);
      }
    }
  }
  useLanguage("en");
}

}  // namespace
}  // namespace lumora::test
