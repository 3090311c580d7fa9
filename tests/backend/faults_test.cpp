// What the desktop may lack while the game plays in a window: a sound device, a soundfont for
// the music, a program that opens web pages. Each costs one line on stderr and the game goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "backend/Window.h"
#include "engine/application/Application.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

/// Plays the real program in a window until it writes its first line on stderr, then closes it.
ProcessResult playUntilFirstLine(const std::vector<std::string>& args, const Env& env) {
  RunOptions options;
  options.closeAfterFirstErrorLine = true;
  for (const auto& [name, value] : env) options.env.emplace_back(name, value);
  return runLumora(args, options);
}

TEST(Faults, WithoutSoundOrSoundfontTheGamePlaysOnAfterOneLine) {
  TempDir dir;
  std::ofstream(dir.path() / "words.sf2") << "not a soundfont, only words";
  const std::string missing = (dir.path() / "missing.sf2").string(), junk = (dir.path() / "words.sf2").string();
  struct Case {
    const char* what;
    Env env;
    std::string line;  // what stderr holds, whole
  };
  const std::vector<Case> cases = {
      {"a driver SDL does not have",
       {{"SDL_AUDIODRIVER", "bogus"}},
       "lumora: no audio (Audio target 'bogus' not available): the game plays silent\n"},
      // ALSA on a machine without that device: alsa-lib's own dozen lines are kept off stderr.
      {"a device that does not open", {{"SDL_AUDIODRIVER", "alsa"}, {"AUDIODEV", "hw:lumora-none"}}, ""},
      {"no soundfont",
       {{"SDL_AUDIODRIVER", "dummy"}, {"SDL_SOUNDFONTS", missing}},
       "lumora: no usable General MIDI soundfont (looked for " + missing + "): the game plays without music\n"},
      {"a file that is no soundfont, and none",
       {{"SDL_AUDIODRIVER", "dummy"}, {"SDL_SOUNDFONTS", junk + ":" + missing}},
       "lumora: no usable General MIDI soundfont (looked for " + junk + ", " + missing +
           "): the game plays without music\n"},
  };
  for (const Case& c : cases) {
    Env env = c.env;
    env.emplace_back("SDL_VIDEODRIVER", "offscreen");
    ProcessResult r = playUntilFirstLine({"--data-dir", (dir.path() / "data").string()}, env);
    // Ended by SIGTERM as a desktop session ends it: the game ends its frame, saves and exits 128 + 15.
    EXPECT_EQ(r.status, 143) << c.what << ": the game was still playing when it was closed\n" << r.err;
    if (c.line.empty()) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ":\n" << r.err;
      EXPECT_EQ(r.err.rfind("lumora: no audio", 0), 0u) << c.what << ":\n" << r.err;
    } else {
      EXPECT_EQ(r.err, c.line) << c.what;
    }
  }
}

// The window's opener goes through SDL, which starts xdg-open in a process of its own and
// answers before it knows whether there was one: the game looks for it first.
TEST(Faults, AMissingWebOpenerIsOneLineAndAPresentOneGetsTheAddress) {
  TempDir dir;
  const std::filesystem::path bin = dir.path() / "bin", noted = dir.path() / "opened";
  std::filesystem::create_directory(bin);
  const char* oldPath = std::getenv("PATH");
  const std::string saved = oldPath ? oldPath : "";
  setenv("PATH", bin.c_str(), 1);
  const std::string url = "https://example.org/credits";

  std::ostringstream log;
  Application app(log, Application::Links::Open);
  app.setOpener(&Window::openUrl);
  EXPECT_FALSE(app.openUrl(url));
  EXPECT_EQ(log.str(), "lumora: cannot open URL: no xdg-open on PATH (it comes with xdg-utils); open " + url +
                           " in a browser yourself\n");

  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" > " << noted << ".part\nmv " << noted << ".part "
                                  << noted << "\n";
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  setenv("PATH", (bin.string() + ":/bin:/usr/bin").c_str(), 1);  // the stand-in uses mv
  log.str("");
  EXPECT_TRUE(app.openUrl(url)) << log.str();
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(log.str(), "");
  // SDL does not wait for the opener: give it a while (far longer than it takes) to run.
  for (int i = 0; i < 200 && !std::filesystem::exists(noted); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(noted);
  std::string got;
  std::getline(in, got);
  EXPECT_EQ(got, url);
}

// What the command line can ask before it opens anything else: the window's own answer.
TEST(Faults, CheckingForADisplayAnswersAsOpeningTheWindowWould) {
  setenv("SDL_VIDEODRIVER", "bogus", 1);
  EXPECT_THROW(Window::checkDisplay(), WindowError);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  EXPECT_NO_THROW(Window::checkDisplay());
}

}  // namespace
}  // namespace lumora::test
