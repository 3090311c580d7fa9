// A game played in German, with the German locale in force, keeps its saves as the C locale
// writes them: they read back the same under C, so saves move between languages unchanged.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

TEST(Locale, SavesWrittenUnderGermanReadTheSameUnderC) {
  TempDir dir;
  // The German locale, compiled into a folder of the test's own (LOCPATH): nothing on the
  // machine changes, and it is there whatever locales the machine has generated.
  const std::string locales = (dir.path() / "locales").string();
  std::filesystem::create_directories(locales);
  ProcessResult made =
      runProgram("/usr/bin/localedef", {"-i", "de_DE", "-f", "UTF-8", locales + "/de_DE.UTF-8"}, RunOptions{});
  ASSERT_EQ(made.status, 0) << "localedef makes de_DE (package locales: tools/setup.sh --test)\n" << made.err;

  const std::string data = (dir.path() / "data").string(), script = (dir.path() / "run.txt").string();
  // Volumes with fractions, which a German locale would write with a comma, then a run, kept.
  std::ofstream(script) << "0.2 click OpenSettings\n0.4 slider Slider -12.75\n0.5 slider MusicSlider -7.5\n"
                           "0.6 click SettingsBackButton\n1.5 key Space\n";
  RunOptions german;
  german.env = {{"LOCPATH", locales},
                {"LC_ALL", "de_DE.UTF-8"},
                {"LANG", "de_DE.UTF-8"},
                {"LANGUAGE", "de"},
                {"SDL_VIDEODRIVER", "offscreen"},
                {"SDL_AUDIODRIVER", "dummy"},
                {"ASAN_OPTIONS", "detect_leaks=0"}};
  ProcessResult played = runLumora(
      {"--screenshot", (dir.path() / "shot.png").string(), "--seconds", "14", "--input", script, "--data-dir", data},
      german);
  ASSERT_EQ(played.status, 0) << played.err;

  RunOptions c;
  c.env = {{"LC_ALL", "C"}, {"LANG", std::nullopt}, {"LANGUAGE", std::nullopt}};
  ProcessResult underC = runLumora({"store", "list", "--data-dir", data}, c);
  ProcessResult underGerman = runLumora({"store", "list", "--data-dir", data}, german);
  ASSERT_EQ(underC.status, 0) << underC.err;
  EXPECT_NE(underC.out.find("\"volyymiSave\": -12.75"), std::string::npos) << underC.out;
  EXPECT_NE(underC.out.find("\"musicVolumeSave\": -7.5"), std::string::npos) << underC.out;
  EXPECT_EQ(underGerman.out, underC.out);
  ProcessResult verified = runLumora({"verify", data + "/runs/LumoraScene-2.run"}, c);
  EXPECT_EQ(verified.status, 0) << "the run kept under German plays the same under C\n" << verified.err;
}

}  // namespace
}  // namespace lumora::test
