// The real program playing long sessions where the disk has little room: a real small disk
// (a tmpfs, which only root may mount), and a file-size limit (ulimit -f). Whatever the game
// had in memory at the end is on disk afterwards, and it never said it could not save.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/FaultyDisk.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

// The autopilot at the wheel of run after run on the first track for `seconds`, Space pressed
// every 2 s to start the next run; the store as the game left it in memory, and its exit.
ProcessResult playRuns(const std::filesystem::path& data, int seconds, const std::filesystem::path& scriptDir) {
  const auto script = scriptDir / "runs.txt";
  {
    std::ofstream out(script);
    for (int t = 2; t < seconds; t += 2) out << t << " key Space\n";
  }
  return runLumora({"--headless", "--autopilot", "--seed", "1", "--seconds", std::to_string(seconds), "--input",
                    script.string(), "--dump-store", "--data-dir", data.string()});
}

void expectSavedAsPlayed(const ProcessResult& played, const std::filesystem::path& data) {
  EXPECT_EQ(played.status, 0) << played.err;
  // The progress is saved whole; the runs, which the disk has no room for, stop being recorded,
  // and the game says so once.
  std::istringstream lines(played.err);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.starts_with("lumora: cannot keep the run")) << line;
  }
  EXPECT_LE(std::count(played.err.begin(), played.err.end(), '\n'), 1) << "said once";
  ProcessResult saved = runLumora({"store", "list", "--data-dir", data.string()});
  ASSERT_EQ(saved.status, 0) << saved.err;
  auto inMemory = nlohmann::json::parse(played.out);
  EXPECT_GT(inMemory.value("totalDrived", 0.0), 20000) << "many runs were played";
  EXPECT_EQ(nlohmann::json::parse(saved.out), inMemory);
}

TEST(FullDisk, ALongSessionWith200KBFreeLosesNothing) {
  SmallDisk disk(1u << 20);
  if (!disk.whyNot().empty()) GTEST_SKIP() << disk.whyNot();
  const auto data = disk.path() / "data";
  ASSERT_EQ(runLumora({"store", "set", "isHighSave", "1", "--data-dir", data.string()}).status, 0);
  disk.fill(200u << 10);
  TempDir scripts;
  expectSavedAsPlayed(playRuns(data, 1000, scripts.path()), data);
}

// Reading needs no room: a full disk is no reason for a read to speak of saving.
TEST(FullDisk, StoreReadsOffAFullDiskSayNothingOfSaving) {
  SmallDisk disk(256u << 10);
  if (!disk.whyNot().empty()) GTEST_SKIP() << disk.whyNot();
  const auto data = disk.path() / "data";
  ASSERT_EQ(runLumora({"store", "set", "ennatys", "7", "--data-dir", data.string()}).status, 0);
  disk.fill(0);
  ProcessResult list = runLumora({"store", "list", "--data-dir", data.string()});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, "{\n  \"ennatys\": 7.0\n}\n");
  EXPECT_EQ(list.err, "");
  ProcessResult get = runLumora({"store", "get", "ennatys", "--data-dir", data.string()});
  EXPECT_EQ(get.status, 0);
  EXPECT_EQ(get.out, "7\n");
  EXPECT_EQ(get.err, "");
}

// Growing a file past the limit sends the program SIGXFSZ, which would end it on the spot; the
// game takes it as a full disk instead. 48 KB holds the database and the log's index but not a
// log grown to its checkpoint.
TEST(FullDisk, AFileSizeLimitIsAFullDisk) {
  TempDir dir;
  const auto data = dir.path() / "data";
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limited = before;
  limited.rlim_cur = 48u << 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);  // inherited by the program, given back below
  ProcessResult played = playRuns(data, 1000, dir.path());
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
  expectSavedAsPlayed(played, data);
}

}  // namespace
}  // namespace lumora::test
