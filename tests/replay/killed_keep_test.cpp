// The real program keeps a new best run over an old one and is killed with SIGKILL at random
// moments, many of them while the new run is being written: every time, the kept run must be the
// old best or the new one, byte for byte (both verify), and a file left half-written beside it is
// never taken for a run, neither by the list nor by the next game, which keeps its best as ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/store/SaveStore.h"
#include "program/Cli.h"
#include "replay/KeptRuns.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Trial {
  TempDir dir;
  fs::path start = dir.path() / "start";  // the data folder as the killed game finds it
  fs::path data = dir.path() / "data";
  fs::path kept = data / "runs" / "ProvingGround-2.run";
  fs::path part = data / "runs" / "ProvingGround-2.run.part";
  fs::path straight = dir.path() / "straight.txt", aslant = dir.path() / "aslant.txt";

  Trial() {
    std::ofstream(straight) << "1 key Space\n";
    // Steered a little aside: the wall is a little farther, and the run scores more.
    std::ofstream(aslant) << "1 key Space\n1 axis Horizontal 1\n1.6 axis Horizontal 0\n";
  }
  std::vector<std::string> game(const fs::path& script, const fs::path& folder) const {
    return {"--headless", "--scene",       "ProvingGround", "--seed",       "5", "--seconds", "5",
            "--input",    script.string(), "--data-dir",    folder.string()};
  }
  int inProcess(std::vector<std::string> args) const {
    std::ostringstream out, err;
    int status = runCommandLine(args, out, err);
    EXPECT_EQ(err.str(), "") << args[0];
    return status;
  }
  void restart() const {
    fs::remove_all(data);
    fs::copy(start, data, fs::copy_options::recursive);
  }
  /// The game that keeps the new best, as a child process on `data`.
  pid_t spawn() const {
    std::vector<std::string> args = game(aslant, data);
    args.insert(args.begin(), LUMORA_BINARY);
    pid_t child = fork();
    if (child == 0) {
      int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return child;
  }
};

TEST(KilledKeep, AKillAtAnyMomentLeavesTheOldBestOrTheNewOneWhole) {
  Trial t;
  // A save of many keys makes a run's header, and so the time it takes to write a run, longer:
  // a wider window for a kill to land in.
  {
    std::ostringstream log;
    auto store = SaveStore::open(t.start, log);
    for (int i = 0; i < 4000; ++i) store->writeFloat(std::string(250, 'k') + std::to_string(i), 1);
  }
  // The old best, kept by a game, and the folder as it stands then.
  ASSERT_EQ(t.inProcess(t.game(t.straight, t.start)), 0);
  const std::string oldBest = bytesOf(t.start / "runs" / "ProvingGround-2.run");
  ASSERT_FALSE(oldBest.empty());
  // The new best, kept over it by the game the trial kills, once left to end.
  t.restart();
  const Clock::time_point began = Clock::now();
  pid_t whole = t.spawn();
  int status = 0;
  ASSERT_EQ(waitpid(whole, &status, 0), whole);
  const auto life = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string newBest = bytesOf(t.kept);
  ASSERT_NE(newBest, oldBest) << "the second game beats the first";
  for (const std::string& run : {oldBest, newBest}) {
    fs::path copy = t.dir.path() / "copy.run";
    std::ofstream(copy, std::ios::binary) << run;
    ASSERT_EQ(t.inProcess({"verify", copy.string()}), 0);
  }
  std::map<std::string, float> scores;
  for (const KeptRuns::Run& r : KeptRuns(t.start).list()) scores[bytesOf(t.start / "runs" / (r.id + ".run"))] = r.score;
  scores[newBest] = KeptRuns(t.data).list().at(0).score;

  // Half the kills at any moment of the game's life, half while the new run is being written:
  // from the moment a file in runs/ is made or written (inotify) to 4 ms later, as many in each
  // doubling of the delay (0 to 1 us, 1 to 2, ... 2 to 4 ms).
  constexpr int kKills = 120;
  std::mt19937 random(20261225);
  std::uniform_int_distribution<long> anyMoment(0, life.count() * 5 / 4);
  std::uniform_real_distribution<double> doublings(0, 12);
  int leftOld = 0, leftNew = 0, leftPart = 0;
  for (int round = 0; round < kKills; ++round) {
    t.restart();
    const bool duringWrite = round % 2 == 1;
    const long after = duringWrite ? static_cast<long>(std::exp2(doublings(random))) - 1 : anyMoment(random);
    SCOPED_TRACE("kill " + std::to_string(round) + ": " + std::to_string(after) + " us after " +
                 (duringWrite ? "the new run's file appeared" : "the start"));
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(watch, (t.data / "runs").c_str(), IN_CREATE | IN_MODIFY), 0);
    pid_t child = t.spawn();
    ASSERT_GT(child, 0);
    if (duringWrite) {
      pollfd written{watch, POLLIN, 0};
      ASSERT_EQ(poll(&written, 1, 10000), 1) << "the game wrote nothing in runs/";
    }
    close(watch);
    if (after > 0) usleep(static_cast<useconds_t>(after));
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string now = bytesOf(t.kept);
    ASSERT_TRUE(now == oldBest || now == newBest) << "a kept run of " << now.size() << " bytes, neither whole";
    (now == oldBest ? leftOld : leftNew)++;
    std::error_code ec;
    leftPart += fs::exists(t.part, ec);
    std::ostringstream damaged;
    std::vector<KeptRuns::Run> listed =
        KeptRuns(t.data).list([&](const fs::path& f, const std::string& why) { damaged << f << ": " << why; });
    ASSERT_EQ(listed.size(), 1u) << "a half-written file is no run";
    EXPECT_EQ(listed[0].score, scores[now]);
    ASSERT_EQ(damaged.str(), "");
  }
  EXPECT_GT(leftOld, 0);
  EXPECT_GT(leftNew, 0);
  RecordProperty("left_old", leftOld);
  RecordProperty("left_new", leftNew);
  RecordProperty("left_part", leftPart);

  // The next game over a half-written file keeps its best as ever, and clears the file away.
  t.restart();
  std::ofstream(t.part, std::ios::binary) << newBest.substr(0, newBest.size() / 2);
  ASSERT_EQ(t.inProcess(t.game(t.aslant, t.data)), 0);
  EXPECT_EQ(bytesOf(t.kept), newBest);
  EXPECT_FALSE(fs::exists(t.part));
}

}  // namespace
}  // namespace lumora::test
