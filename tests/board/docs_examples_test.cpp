// docs/board.md's shell examples, run as a reader runs them, one after the other in one fresh
// folder, against a board of the test's own: the reader's own start of a board (and the
// address they would export) is the test's to make, on a free port.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/BoardServer.h"
#include "support/Markdown.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

TEST(BoardDocs, EveryShellExampleRunsAsWritten) {
  const fs::path doc = fs::path(LUMORA_REAL_ASSETS).parent_path() / "docs" / "board.md";
  std::string script;
  int examples = 0;
  for (const CodeBlock& block : codeBlocks(doc)) {
    if (block.language != "sh" || block.text.starts_with("build/src/lumora-board ")) continue;
    std::istringstream lines(block.text);
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("export BOARD=")) script += line + "\n";
    }
    ++examples;
  }
  ASSERT_GT(examples, 5) << "docs/board.md shows the API's examples";

  TempDir dir;
  fs::path work = dir.path() / "work";
  fs::create_directories(work / "build" / "src");
  fs::create_symlink(LUMORA_BINARY, work / "build" / "src" / "lumora");
  BoardProcess board("sqlite:" + (dir.path() / "board.db").string());
  RunOptions o;
  o.workingDir = work.string();
  o.env = {{"HOME", dir.path().string()}, {"BOARD", "http://127.0.0.1:" + std::to_string(board.port())}};
  ProcessResult r = runProgram("/bin/bash", {"-e", "-o", "pipefail", "-c", script}, o);
  const std::string said = "script:\n" + script + "\nstdout:\n" + r.out + "\nstderr:\n" + r.err;
  EXPECT_EQ(r.status, 0) << said;
  EXPECT_EQ(r.err, "") << said;
  for (const char* shown : {R"("status":"waiting")", R"("status":"verified")", R"("name":"Holly 🎄")",
                            R"("name":"Holly"})", R"("database":"sqlite")", "lumora_board_runs_verified_total 1"}) {
    EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << said;
  }
}

}  // namespace
}  // namespace lumora::test
