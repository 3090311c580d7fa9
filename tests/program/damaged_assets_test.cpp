// The real program on a copy of the real assets with one scene, template or model damaged:
// each damage ends the run with status 1 and one line naming the damaged file. A damaged input
// script is refused the same way, before the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/CaseNames.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

// Runs the program on input broken in one known way and compares its exit status and whole error
// output with the expected text. Asset rows work on a copy of the real assets in which one file is
// overwritten or turned into a folder, and run headless unless the row needs the renderer. Script
// rows leave the assets alone and pass a bad input file. The expected texts start at different
// places: an asset message follows a colon and a space, while a script message brings its own
// colon and line number.
struct Damage {
  std::string what;
  std::string file;       ///< under the assets folder
  std::string contents;   ///< written over it; empty: the file becomes a folder
  std::string message;    ///< what follows "lumora: ASSETS/FILE: " on the one line
  bool windowed = false;  ///< models are read by the renderer only
  friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }
};

// Columns in the messages count bytes from 1. The scene cut short holds 28, so the parser meets
// the end at column 29. In the UTF-8 row the value's opening quote is byte 10, and 0xC0, which can
// begin no valid sequence, is byte 11. 1e400 is past the largest double, about 1.8e308, while 1e38
// parses as an ordinary number and is refused for being over 1e6.
std::vector<Damage> damages() {
  // The brackets balance, so this is well-formed JSON of 200000 bytes and only its depth can be
  // refused.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  return {
      {"a scene cut short", "scenes/ProvingGround.json", R"({"objects": [{"name": "Road")",
       "not valid JSON: parse error at line 1, column 29: syntax error while parsing object - unexpected end of input; "
       "expected '}'"},
      {"a scene nested 100000 deep", "scenes/ProvingGround.json", deep,
       "lists and objects nest more than 100 levels deep"},
      {"a scene with a number beyond a double", "scenes/ProvingGround.json",
       R"({"objects": [{"name": "Road", "position": [0, 1e400, 0]}]})",
       "not valid JSON: number overflow parsing '1e400'"},
      {"a template placing itself", "templates/pg_snowman.json",
       R"({"name": "U", "children": [{"template": "pg_snowman"}]})",
       "the template refers back to itself through its own contents"},
      {"a template that is a folder", "templates/pg_elf.json", "", "is a folder, not a file"},
      {"a template with a negative collider", "templates/pg_present_a.json",
       R"({"name": "P", "components": [{"type": "BoxCollider", "size": [1, -1, 1]}]})",
       "P: BoxCollider.size: expected values of at least 0"},
      {"a template with bytes that are not UTF-8", "templates/pg_snowman.json", "{\"name\": \"\xC0\xAF\"}",
       "not valid JSON: parse error at line 1, column 11: syntax error while parsing value - invalid string: "
       "ill-formed UTF-8 byte; last read: '\"\\xC0'"},
      {"a template whose clip leaves the sounds folder", "templates/pg_present_b.json",
       R"({"name": "P", "components": [{"type": "AudioSource", "clip": "../../../../dev/zero"}]})",
       "P: AudioSource.clip: expected a file name (letters, digits, spaces, _ - . ( ), not starting with '.') or \"\", "
       "got \"../../../../dev/zero\""},
      {"a model with a negative size", "models/wall.json", R"({"parts": [{"shape": "box", "size": [1, -1, 1]}]})",
       "part 1: \"size\": expected sizes >= 0", true},
      {"a model of a huge size", "models/wall.json", R"({"parts": [{"shape": "box", "size": [1, 1e38, 1]}]})",
       "part 1: \"size\": expected numbers of at most 1e6 in size", true},
      {"a model nested 100000 deep", "models/wall.json", deep, "lists and objects nest more than 100 levels deep",
       true},
  };
}

class DamagedAsset : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedAsset, IsOneLineNamingTheFileAndStatusOne) {
  const Damage& d = GetParam();
  TempDir dir;
  const fs::path assets = dir.path() / "assets";
  fs::copy(LUMORA_REAL_ASSETS, assets, fs::copy_options::recursive);
  const fs::path damaged = assets / d.file;
  if (d.contents.empty()) {
    // The file has to go first, because create_directory does not replace a file of the same name.
    fs::remove(damaged);
    fs::create_directory(damaged);
  } else {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the program starts.
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << d.contents;
  }
  // The save goes into the temporary folder too, and 0.2 seconds keeps the run short should the
  // damage be accepted.
  std::vector<std::string> args = {"--scene",  "ProvingGround", "--seconds",  "0.2",
                                   "--assets", assets.string(), "--data-dir", (dir.path() / "data").string()};
  RunOptions options;
  if (d.windowed) {
    args.insert(args.begin(), {"--screenshot", (dir.path() / "shot.png").string()});
    // The GL driver keeps a few allocations until exit (see tests/backend).
    options.env = {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
  } else {
    args.insert(args.begin(), "--headless");
  }
  ProcessResult r = runLumora(args, options);
  EXPECT_EQ(r.status, 1) << d.what << "\n" << r.err;
  // The whole text is compared, not searched, so a second line or a stray warning fails the test
  // as well.
  EXPECT_EQ(r.err, "lumora: " + damaged.string() + ": " + d.message + "\n") << d.what;
  EXPECT_TRUE(r.out.empty()) << d.what << "\n" << r.out;
  // Only windowed rows ask for this picture; for headless rows the check holds by itself.
  EXPECT_FALSE(fs::exists(dir.path() / "shot.png")) << d.what;
}

INSTANTIATE_TEST_SUITE_P(DamagedAssets, DamagedAsset, ::testing::ValuesIn(damages()),
                         [](const ::testing::TestParamInfo<Damage>& row) { return caseName(row.param.what); });

// A damaged input script is bad usage: status 2 and its file:line, before anything runs (not
// even the save is opened).
struct DamagedScript {
  std::string what;
  std::string script;
  std::string message;  ///< what follows "lumora: FILE" on the one line
  friend void PrintTo(const DamagedScript& d, std::ostream* os) { *os << d.what; }
};

// The length 25 is given because a plain literal would end at the zero byte: 12 bytes for the
// first line and 13 for the second, where the zero is the 11th. The endless line carries 1048576
// x's against a limit of 4096. Both rows start with a good line, hence the 2 in their messages.
const std::vector<DamagedScript> kDamagedScripts = {
    {"a zero byte", std::string("0 key Space\n1 click Pl\0ay\n", 25),
     ":2: unexpected control character 0x00 at column 11"},
    {"an endless line", "0 key Space\n1 click " + std::string(1 << 20, 'x') + "\n",
     ":2: line is longer than 4096 characters"},
    {"a time beyond a double", "1e400 quit\n", ":1: expected a time in seconds, got '1e400'"},
};

class DamagedInputScript : public ::testing::TestWithParam<DamagedScript> {};

TEST_P(DamagedInputScript, StopsTheRunBeforeItStarts) {
  const DamagedScript& d = GetParam();
  TempDir dir;
  const fs::path file = dir.path() / "input.txt", data = dir.path() / "data";
  std::ofstream(file, std::ios::binary) << d.script;
  ProcessResult r =
      runLumora({"--headless", "--scene", "ProvingGround", "--input", file.string(), "--data-dir", data.string()});
  EXPECT_EQ(r.status, 2) << d.what;
  EXPECT_EQ(r.err, "lumora: " + file.string() + d.message + "\n") << d.what;
  EXPECT_FALSE(fs::exists(data / "progress.db")) << d.what << ": nothing ran";
}

INSTANTIATE_TEST_SUITE_P(DamagedAssets, DamagedInputScript, ::testing::ValuesIn(kDamagedScripts),
                         [](const ::testing::TestParamInfo<DamagedScript>& row) { return caseName(row.param.what); });

}  // namespace
}  // namespace lumora::test
