// The real program playing in a window on a copy of the real assets whose menu music is damaged:
// one line, and the game plays on silent until it is closed (SIGTERM, as a desktop closes it).
// Before, the folder crashed the music loader, and the other two held the game up for ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

TEST(DamagedClips, AMusicFileThatCrashedOrStalledTheGameIsOneLineAndTheGamePlaysOn) {
  struct Damage {
    std::string what;
    std::string link;      // the music file becomes a link to this, or else
    std::string contents;  // is written with this, or else becomes a folder
    std::string why;
  };
  // One note at the first tick and nothing after: FluidSynth would start it again without end.
  const std::string noTime =
      std::string("MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\0\0\0\x0C\0\x90\x3C\x40\0\x80\x3C\0\0\xFF\x2F\0", 34);
  for (const Damage& d :
       {Damage{"a folder", "", "", "is a folder, not a file"},
        Damage{"a link to /dev/zero", "/dev/zero", "", "is not a regular file"},
        Damage{"music that lasts no time", "", noTime, "lasts no time (every event is at its first tick)"}}) {
    TempDir dir;
    const fs::path assets = dir.path() / "assets", menu = assets / "music" / "menu.mid";
    fs::copy(LUMORA_REAL_ASSETS, assets, fs::copy_options::recursive);
    fs::remove(menu);
    if (!d.link.empty()) {
      fs::create_symlink(d.link, menu);
    } else if (!d.contents.empty()) {
      std::ofstream(menu, std::ios::binary) << d.contents;
    } else {
      fs::create_directory(menu);
    }
    RunOptions options;
    options.closeAfterFirstErrorLine = true;
    // The GL driver keeps a few allocations until exit (see tests/backend).
    options.env = {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    ProcessResult r = runLumora({"--assets", assets.string(), "--data-dir", (dir.path() / "data").string()}, options);
    EXPECT_EQ(r.status, 143) << d.what << ": the game was still playing when it was closed (SIGTERM, 128 + 15)\n"
                             << r.err;
    EXPECT_EQ(r.err, "lumora: cannot play menu.mid (" + menu.string() + ": " + d.why + "): it stays silent\n")
        << d.what;
  }
}

}  // namespace
}  // namespace lumora::test
