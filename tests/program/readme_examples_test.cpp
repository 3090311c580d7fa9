// README.md's examples, run as a reader runs them: each ```sh block in a fresh working folder in
// which build/src/lumora is this build's program, and the input script of "Input scripts" played
// whole in the first track. An example must end with status 0 and say nothing on stderr, since a
// note there ("no shown slider named ...") is an example that does not do what it shows, and
// must leave the reader's own saves untouched (a throwaway --data-dir).
//
// The set-up scripts are not run here: they install packages and build, and CI runs
// ./test.sh itself (.ci/run), which runs this test. They are checked to be there and to parse.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/Markdown.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = fs::path(LUMORA_REAL_ASSETS).parent_path();

/// Scripts a shell example may name that set the machine up rather than play the game.
const std::vector<std::string> kSetUpScripts = {"./play.sh", "./test.sh", "packaging/deb.sh"};

bool startsSetUpScript(const std::string& line) {
  std::string command = line.substr(std::min(line.size(), line.find_first_not_of(" \t")));
  for (const std::string& script : kSetUpScripts) {
    if (command == script || command.starts_with(script + " ")) return true;
  }
  return false;
}

/// The block without the lines that run a set-up script; "" when nothing else is left to run.
std::string withoutSetUpScripts(const std::string& text) {
  std::istringstream in(text);
  std::string kept, line;
  bool runnable = false;
  while (std::getline(in, line)) {
    if (startsSetUpScript(line)) continue;
    kept += line + "\n";
    auto first = line.find_first_not_of(" \t");
    runnable |= first != std::string::npos && line[first] != '#';
  }
  return runnable ? kept : "";
}

/// A reader's fresh folders: the working folder with build/src/lumora in it, and a home of their
/// own, so no example reaches the saves of the person running the tests.
struct ReaderFolders {
  TempDir root;
  fs::path work = root.path() / "work";

  ReaderFolders() {
    fs::create_directories(work / "build" / "src");
    fs::create_symlink(LUMORA_BINARY, work / "build" / "src" / "lumora");
    fs::create_directories(root.path() / "home");
  }

  RunOptions options() const {
    RunOptions o;
    o.workingDir = work.string();
    o.dataHome = (root.path() / "data").string();
    // Examples that open a window are run as the README says to run them without a display.
    o.env = {{"HOME", (root.path() / "home").string()}, {"SDL_VIDEODRIVER", "offscreen"}};
    return o;
  }
};

std::string described(const CodeBlock& block, const ProcessResult& r) {
  return "README.md line " + std::to_string(block.line) + ":\n" + block.text + "status " + std::to_string(r.status) +
         "\nstdout:\n" + r.out.substr(0, 2000) + "\nstderr:\n" + r.err;
}

TEST(Readme, EveryShellExampleRunsAsWritten) {
  int run = 0;
  for (const CodeBlock& block : codeBlocks(kSourceDir / "README.md")) {
    if (block.language != "sh") continue;
    std::string script = withoutSetUpScripts(block.text);
    if (script.empty()) continue;
    ReaderFolders reader;
    ProcessResult r = runProgram("/bin/sh", {"-e", "-c", script}, reader.options());
    EXPECT_EQ(r.status, 0) << described(block, r);
    EXPECT_EQ(r.err, "") << described(block, r);
    // Run as written, an example keeps what it plays in a folder of its own, never in the
    // reader's saves.
    EXPECT_FALSE(fs::exists(reader.options().dataHome)) << "it wrote into the player's saves: " << described(block, r);
    ++run;
  }
  EXPECT_GT(run, 0) << "README.md shows no shell example to run";
}

TEST(Readme, TheInputScriptExamplePlaysWithoutAFault) {
  int run = 0;
  for (const CodeBlock& block : codeBlocks(kSourceDir / "README.md")) {
    if (block.heading != "Input scripts" || !block.language.empty()) continue;
    ReaderFolders reader;
    std::ofstream(reader.work / "example.txt") << block.text;
    ProcessResult r =
        runProgram(LUMORA_BINARY, {"--headless", "--input", "example.txt", "--seconds", "60"}, reader.options());
    EXPECT_EQ(r.status, 0) << described(block, r);
    EXPECT_EQ(r.err, "") << described(block, r);
    ++run;
  }
  EXPECT_GT(run, 0) << "README.md's \"Input scripts\" shows no example script";
}

TEST(Readme, TheCommandLineIsWhatHelpPrints) {
  int shown = 0;
  for (const CodeBlock& block : codeBlocks(kSourceDir / "README.md")) {
    if (block.heading != "Command line" || !block.language.empty()) continue;
    EXPECT_EQ(block.text, runLumora({"--help"}).out) << "README.md line " << block.line;
    ++shown;
  }
  EXPECT_EQ(shown, 1) << "README.md's \"Command line\" shows --help once";
}

TEST(Readme, TheSetUpScriptsAreThereAndParse) {
  for (const std::string& script : kSetUpScripts) {
    fs::path file = kSourceDir / script;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    EXPECT_TRUE(st.st_mode & S_IXUSR) << file << " is executable";
    ProcessResult r = runProgram("/bin/bash", {"-n", file.string()}, RunOptions{});
    EXPECT_EQ(r.status, 0) << file << ": " << r.err;
  }
}

}  // namespace
}  // namespace lumora::test
