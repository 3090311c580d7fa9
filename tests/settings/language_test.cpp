// The settings' Language button on both real tracks, headless, with a small Finnish catalog of
// the test's own: it steps through the system's language, English and Finnish, saves the choice
// and applies it at once, to the scene's words and to the labels the game wrote; what the game
// wrote that only looks like a scene's word (a controller button's name) stays as written.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/store/SaveStore.h"
#include "engine/text/Translate.h"
#include "engine/ui/NumberText.h"
#include "engine/ui/Widgets.h"
#include "game/Components.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

constexpr const char* kFinnish = R"(msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\nLanguage: fi\nPlural-Forms: nplurals=2; plural=(n != 1);\n"

msgid "Play"
msgstr "Pelaa"

msgid "Start"
msgstr "Aloita"

msgid "Ghost car on"
msgstr "Haamuauto päällä"

msgid "Score {points}"
msgstr "Pisteet {points}"

msgid "Language: {language}"
msgstr "Kieli: {language}"

msgctxt "thousands separator"
msgid ","
msgstr ")"
                                 "\u00a0"
                                 R"("

msgctxt "place ending in 2"
msgid "{n}nd"
msgstr "{n}."
)";

class Language : public ::testing::TestWithParam<const char*> {
 protected:
  TempDir dir;
  TestWorld w{registerGameComponents, LUMORA_REAL_ASSETS};

  void SetUp() override {
    const auto folder = dir.path() / "fi" / "LC_MESSAGES";
    std::filesystem::create_directories(folder);
    std::ofstream(dir.path() / "fi.po") << kFinnish;
    ProcessResult made = runProgram(
        "/usr/bin/msgfmt", {"-o", (folder / "lumora.mo").string(), (dir.path() / "fi.po").string()}, RunOptions{});
    ASSERT_EQ(made.status, 0) << "msgfmt (package gettext)\n" << made.err;
    startTranslations(dir.path());
    setenv("LC_ALL", "C", 1);  // the system's language: English
    useLanguage("");
    w.world->loadSceneNow(GetParam());
    w.frames(2);
    press("OpenSettings");
  }
  void TearDown() override { useLanguage("en"); }

  void press(const char* button) {
    w.world->post([this, button] { w.component<Button>(button).click(); });
    w.frames(1);
  }
  std::string shown(const char* object) { return w.component<Text>(object).shown(); }
};

TEST_P(Language, TheButtonStepsThroughTheLanguagesAndSavesTheChoice) {
  const std::pair<float, const char*> steps[] = {
      {1, "Language: English"}, {2, "Kieli: Suomi"}, {0, "Language: English (system)"}};
  EXPECT_EQ(shown("LanguageSwitch"), "Language: English (system)");
  for (auto [saved, label] : steps) {
    press("LanguageSwitch");
    EXPECT_EQ(w.store->readFloat(kLanguageKey), saved);
    EXPECT_EQ(shown("LanguageSwitch"), label);
  }
}

TEST_P(Language, AChoiceHoldsAtOnceForWhatTheSceneAndTheGameWrote) {
  press("LanguageSwitch");
  press("LanguageSwitch");
  ASSERT_EQ(languageNow(), "fi");
  EXPECT_EQ(shown("Play"), "Pelaa") << "a scene's own word";
  EXPECT_EQ(shown("GhostSwitch"), "Haamuauto päällä") << "a label the game wrote, written again";
  EXPECT_EQ(shown("ScoreLabel"), "Pisteet 0");
  // Numbers in sentences as Finnish writes them; the plain numbers of labels and files as ever.
  EXPECT_EQ(groupedNumberText(1234567), "1\u00a0234\u00a0567");
  EXPECT_EQ(ordinalText(1002), "1\u00a0002.");
  EXPECT_EQ(numberText(-12.75f), "-12.75");
  // The pause's controller button is "Start", a name printed on the pad: the game wrote it where
  // the scene had "-", so it is not the action "Start" of the scene's list of actions.
  press("ControlsButton");
  EXPECT_EQ(shown("Action2"), "Aloita");
  EXPECT_EQ(shown("Cell11"), "Start");
}

INSTANTIATE_TEST_SUITE_P(Tracks, Language, ::testing::Values("LumoraScene", "LumoraScene2"));

// With no saved choice the game speaks as gettext programs do: LC_ALL, else LC_MESSAGES, else
// LANG names the locale; LANGUAGE, a list tried in turn, overrides it unless the locale is C.
TEST(LanguageOfTheSystem, FollowsTheEnvironmentAsGettextReadsIt) {
  struct Row {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* play;
  };
  const Row rows[] = {
      {"", "", "", "fi_FI.UTF-8", "Pelaa"},
      {"", "", "fi_FI.UTF-8", "en_GB.UTF-8", "Pelaa"},
      {"", "en_GB.UTF-8", "fi_FI.UTF-8", "fi_FI.UTF-8", "Play"},
      {"fi", "", "", "en_GB.UTF-8", "Pelaa"},
      {"sv:fi", "", "", "de_DE.UTF-8", "Pelaa"},  // no Swedish catalog: the next one on the list
      {"fi", "C", "", "", "Play"},
      {"fi", "", "", "", "Play"},
      {"", "", "", "", "Play"},
  };
  TempDir dir;
  const auto folder = dir.path() / "fi" / "LC_MESSAGES";
  std::filesystem::create_directories(folder);
  std::ofstream(dir.path() / "fi.po") << kFinnish;
  ASSERT_EQ(runProgram("/usr/bin/msgfmt", {"-o", (folder / "lumora.mo").string(), (dir.path() / "fi.po").string()},
                       RunOptions{})
                .status,
            0);
  startTranslations(dir.path());
  auto put = [](const char* name, const char* value) {
    if (*value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  for (const Row& row : rows) {
    put("LANGUAGE", row.language);
    put("LC_ALL", row.lcAll);
    put("LC_MESSAGES", row.lcMessages);
    put("LANG", row.lang);
    useLanguage("");
    EXPECT_STREQ(tr("Play"), row.play) << row.language << " | " << row.lcAll << " | " << row.lcMessages << " | "
                                       << row.lang;
  }
  put("LC_ALL", "C");
  useLanguage("en");
}

}  // namespace
}  // namespace lumora::test
