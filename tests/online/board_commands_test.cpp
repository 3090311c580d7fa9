// `lumora board top|submit|status` against the real lumora-board on loopback.

#include <gtest/gtest.h>

#include <fstream>

#include "online/BoardFiles.h"
#include "support/BoardServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

using test::runLumora;

// The steps build on each other through one data folder: reading the board, a refused submit,
// opting in, a submit that is taken, then the erase. Their order matters.
TEST(BoardCommands, TopSubmitAndStatusWithoutEverSayingTheKey) {
  test::Backend db("sqlite");
  test::BoardProcess board(db.url());
  const std::string address = "http://127.0.0.1:" + std::to_string(board.port());
  test::TempDir dir;
  const std::string data = (dir.path() / "data").string();
  const std::string run = (dir.path() / "a.run").string();
  std::ofstream(run, std::ios::binary) << test::sampleRuns().countryside[0];

  // Nothing has been saved in the data folder yet, so the address has to come from --board.
  // Reading the list needs no opting in.
  test::ProcessResult r = runLumora({"board", "top", "countryside", "2", "--board", address, "--data-dir", data});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("no runs yet"), std::string::npos) << r.out;

  // Giving an address is not consent: the submit still fails, with status 1.
  r = runLumora({"board", "submit", run, "--board", address, "--data-dir", data});
  EXPECT_EQ(r.status, 1) << "nothing goes out before opting in";
  EXPECT_NE(r.err.find("the online board is off"), std::string::npos) << r.err;

  // The test opts in by writing the settings into the folder the program uses, so the commands
  // below can leave out --board. The key is made here, before the first submit, so that its text
  // is known when the output is searched for it.
  BoardFiles files(dir.path() / "data");
  ASSERT_EQ(files.save({true, "Snowy Fox", address}), "");
  const std::string key = files.keyOrNew();
  r = runLumora({"board", "submit", run, "--data-dir", data});
  ASSERT_EQ(r.status, 0) << r.err;
  // The output begins with the run's id, the 64 hex digits of the SHA-256 of its bytes.
  EXPECT_EQ(r.out.substr(0, 64), sha256Hex(test::sampleRuns().countryside[0]));
  // The board has to be done with this run before the list below can be expected to show it.
  test::settled(*board.client(), r.out.substr(0, 64));

  r = runLumora({"board", "top", "countryside", "2", "--data-dir", data});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1st  Snowy Fox"), std::string::npos) << r.out;
  r = runLumora({"board", "status", "--data-dir", data});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Online board: on"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Board: answers"), std::string::npos) << r.out;
  // Both streams of the status command are searched, since a key printed in an error would be told
  // just the same.
  EXPECT_EQ((r.out + r.err).find(key), std::string::npos);

  // Status 2 is for arguments the program will not take, such as an unknown track, a missing level
  // or a file address. Status 1 is for a well-formed command that could not be carried out.
  struct Bad {
    std::vector<std::string> args;
    int status;
  } bad[] = {
      {{"board", "top", "moon", "2"}, 2},
      {{"board", "top", "countryside", "5"}, 2},
      {{"board", "top", "countryside"}, 2},
      {{"board", "send", run}, 2},
      {{"board", "status", "--board", "file:///etc/passwd"}, 2},
      {{"board", "top", "city", "1", "--board", "http://127.0.0.1:1"}, 1},  // nothing answers there
  };
  for (const Bad& b : bad) {
    std::vector<std::string> args = b.args;
    args.insert(args.end(), {"--data-dir", data});
    EXPECT_EQ(runLumora(args).status, b.status) << args[1] << " " << (args.size() > 2 ? args[2] : "");
  }

  // The erase runs in another process, and `files` was made before it, so the checks below also
  // need `files` to look at the folder afresh.
  ASSERT_EQ(runLumora({"store", "erase", "--data-dir", data}).status, 0);
  EXPECT_FALSE(files.key()) << "erasing the progress forgets the key";
  EXPECT_FALSE(files.settings().on);
}

}  // namespace
}  // namespace lumora
