// The real program where the machine gets in its way before the game can start: a second game
// on the same save, files it is told to write that cannot be written. One line and exit 1, and
// the saved progress is as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "engine/store/DataDir.h"
#include "support/FaultyDisk.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

using ::testing::EndsWith;
using ::testing::StartsWith;

std::string storeList(const std::string& data) { return runLumora({"store", "list", "--data-dir", data}).out; }

RunOptions offscreen(bool obeyFilePermissions = false) {
  RunOptions o;
  o.env = {{"SDL_VIDEODRIVER", "offscreen"}};  // a display that would work
  o.obeyFilePermissions = obeyFilePermissions;
  return o;
}

TEST(PlatformFaults, ASecondGameOnTheSaveIsRefusedAndTheFirstKeepsItsProgress) {
  TempDir dir;
  const std::string data = dir.path().string();
  ASSERT_EQ(runLumora({"store", "set", "ennatys1", "1234", "--data-dir", data}).status, 0);
  const std::string saved = storeList(data);
  auto firstGame = DataDirLock::tryAcquire(dir.path());
  ASSERT_TRUE(firstGame);
  for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{
           {}, {"--screenshot", (dir.path() / "shot.png").string(), "--seconds", "1"}, {"--headless"}}) {
    std::vector<std::string> args = mode;
    args.insert(args.end(), {"--data-dir", data});
    ProcessResult r = runLumora(args, offscreen());
    EXPECT_EQ(r.status, 1) << args.front();
    EXPECT_THAT(r.err, StartsWith("lumora: another Lumora, process " + std::to_string(getpid()) + " ("));
    EXPECT_THAT(r.err, EndsWith("), is already running on " + data +
                                "; close it first (two games on one save would lose each other's progress)\n"));
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  firstGame.reset();
  EXPECT_EQ(storeList(data), saved);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "shot.png"));
}

// While a game runs, what only reads reads (the database's log lets readers in); what writes is refused.
TEST(PlatformFaults, ReadersReadWhileAGameRunsAndOnlyWritersAreRefused) {
  TempDir dir;
  const std::string data = dir.path().string();
  ASSERT_EQ(runLumora({"store", "set", "ennatys1", "1234", "--data-dir", data}).status, 0);
  std::filesystem::create_directories(dir.path() / "runs");
  std::ofstream(dir.path() / "runs" / "LumoraScene-2.run") << "not a run";
  auto game = DataDirLock::tryAcquire(dir.path());
  ASSERT_TRUE(game);
  const std::string out = (dir.path() / "out.run").string();
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  for (const Case& c : std::vector<Case>{{{"store", "get", "ennatys1"}, 0},
                                         {{"store", "list"}, 0},
                                         {{"runs", "list"}, 0},
                                         {{"runs", "export", "LumoraScene-2", out}, 0},
                                         {{"store", "set", "ennatys1", "1"}, 1},
                                         {{"store", "erase"}, 1}}) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--data-dir", data});
    ProcessResult r = runLumora(args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1] << ": " << r.err;
    if (c.args[1] == "get") {
      EXPECT_EQ(r.out, "1234\n");
    }
  }
  game.reset();
  EXPECT_EQ(runLumora({"store", "get", "ennatys1", "--data-dir", data}).out, "1234\n");
}

// A file to write is tried before the game starts: a name that cannot be written costs no run,
// which would write the settings it applies to the store.
TEST(PlatformFaults, AnUnwritableOutputFileIsRefusedBeforeTheRun) {
  TempDir dir;
  const auto readOnly = dir.path() / "read-only";
  std::filesystem::create_directories(readOnly);
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const std::string shot = (dir.path() / "shot.png").string(), pipe = (dir.path() / "pipe.png").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    std::string refused;  // option and file, as the line names them
  };
  const std::vector<Case> cases = {
      {{"--screenshot", "/no/such/folder/shot.png"}, "--screenshot /no/such/folder/shot.png"},
      {{"--screenshot", dir.path().string()}, "--screenshot " + dir.path().string()},
      {{"--screenshot", (readOnly / "shot.png").string()}, "--screenshot " + (readOnly / "shot.png").string()},
      // Only a plain file or a new name: a pipe would hold the game up until something reads it.
      {{"--screenshot", pipe}, "--screenshot " + pipe},
      {{"--screenshot", "/dev/full"}, "--screenshot /dev/full"},
      {{"--screenshot", shot, "--frame-times", "/no/such/folder/t.txt"}, "--frame-times /no/such/folder/t.txt"},
      {{"--frame-times", (readOnly / "t.txt").string()}, "--frame-times " + (readOnly / "t.txt").string()},
      {{"--screenshot", shot, "--frame-times", pipe}, "--frame-times " + pipe},
      {{"--screenshot", shot, "--frame-times", "/dev/full"}, "--frame-times /dev/full"},
  };
  for (const Case& c : cases) {
    const std::string data = (dir.path() / ("data" + std::to_string(&c - cases.data()))).string();
    std::vector<std::string> args = c.args;
    if (args.front() == "--screenshot") args.insert(args.end(), {"--seconds", "1"});  // fails fast if it runs
    args.insert(args.end(), {"--data-dir", data});
    ProcessResult r = runLumora(args, offscreen(true));  // read-only holds for root too
    if (r.status == -1) GTEST_SKIP() << "running as root and cannot give up root's file access";
    EXPECT_EQ(r.status, 1) << c.refused;
    EXPECT_EQ(r.err, "lumora: " + c.refused + ": cannot be written\n");
    EXPECT_EQ(storeList(data), "{}\n") << c.refused << ": the game did not run";
  }
  EXPECT_FALSE(std::filesystem::exists(shot)) << "the file only tried is not left behind";
  EXPECT_TRUE(std::filesystem::is_empty(readOnly));
}

// A screenshot that does not fit on the disk is a failure, and leaves no part of a picture: not
// under its name (where an older picture stays as it was), not beside it.
TEST(PlatformFaults, AScreenshotOntoAFullDiskFailsAndLeavesNothingBehind) {
  SmallDisk disk(256 << 10);
  if (!disk.whyNot().empty()) GTEST_SKIP() << disk.whyNot();
  TempDir data;
  const auto fresh = disk.path() / "new.png", old = disk.path() / "old.png";
  std::ofstream(old) << "an older picture";
  disk.fill();
  RunOptions window = offscreen();
  window.env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");  // the GL driver keeps a few allocations until exit
  for (const auto& shot : {fresh, old}) {
    ProcessResult r = runLumora({"--screenshot", shot.string(), "--seconds", "0.1", "--scene", "ProvingGround",
                                 "--data-dir", data.path().string()},
                                window);
    EXPECT_EQ(r.status, 1) << shot;
    EXPECT_EQ(r.err, "lumora: --screenshot " + shot.string() + ": cannot be written (No space left on device)\n");
  }
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(disk.path())) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"filling", "old.png"}));
  std::ifstream in(old);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "an older picture");
}

// Standard output that takes nothing (a full disk, /dev/full) fails the command with one line,
// whichever command printed.
TEST(PlatformFaults, OutputThatCannotBeWrittenIsAFailure) {
  TempDir dir;
  const std::string data = dir.path().string();
  ASSERT_EQ(runLumora({"store", "set", "ennatys1", "1234", "--data-dir", data}).status, 0);
  RunOptions full;
  full.stdoutTo = "/dev/full";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"store", "list"},
           {"store", "get", "ennatys1"},
           {"--headless", "--scene", "ProvingGround", "--seconds", "0.1", "--dump-store"},
           {"--headless", "--scene", "ProvingGround", "--seconds", "0.1", "--dump-scene"}}) {
    std::vector<std::string> withData = args;
    withData.insert(withData.end(), {"--data-dir", data});
    ProcessResult r = runLumora(withData, full);
    EXPECT_EQ(r.status, 1) << args[0] << " " << args[1];
    EXPECT_EQ(r.err, "lumora: cannot write to standard output (No space left on device)\n")
        << args[0] << " " << args[1];
  }
}

}  // namespace
}  // namespace lumora::test
