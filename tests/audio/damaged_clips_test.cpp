// The real program playing in a window on a copy of the real assets whose menu music is damaged:
// one line, and the game plays on silent until it is closed (SIGTERM, as a desktop closes it).
#include <gtest/gtest.h>

#include <filesystem>

#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

TEST(DamagedClips, AMusicFileThatIsAFolderOrEndlessIsOneLineAndTheGamePlaysOn) {
  struct Damage {
    const char* what;
    const char* link;  // the music file becomes a link to this; nullptr: a folder
    const char* why;
  };
  for (const Damage& d : {Damage{"a folder", nullptr, "is a folder, not a file"},
                          Damage{"a link to /dev/zero", "/dev/zero", "is not a regular file"}}) {
    TempDir dir;
    const fs::path assets = dir.path() / "assets", menu = assets / "music" / "menu.mid";
    fs::copy(LUMORA_REAL_ASSETS, assets, fs::copy_options::recursive);
    fs::remove(menu);
    if (d.link) {
      fs::create_symlink(d.link, menu);
    } else {
      fs::create_directory(menu);
    }
    RunOptions options;
    options.closeAfterFirstErrorLine = true;
    // The GL driver keeps a few allocations until exit (see tests/window).
    options.env = {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    ProcessResult r = runLumora({"--assets", assets.string(), "--data-dir", (dir.path() / "data").string()}, options);
    EXPECT_EQ(r.status, 0) << d.what << ": the game was still playing when it was closed\n" << r.err;
    EXPECT_EQ(r.err, "lumora: cannot play menu.mid (" + menu.string() + ": " + d.why + "): it stays silent\n") << d.what;
  }
}

}  // namespace
}  // namespace lumora::test
