// The real program, run as a user runs it: progress kept across processes, one game per save,
// a damaged save set aside, and the exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "engine/store/DataDir.h"
#include "engine/store/SaveStore.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

TEST(Program, KeepsProgressAcrossProcessesExactly) {
  TempDir home;
  const std::string h = home.path().string();
  for (auto [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"ennatys1", "1234"}, {"tiny", "1e-45"}, {"neg", "-0"}, {"odd", "0.1"}, {"nan", "NaN"}}) {
    ASSERT_EQ(runLumora({"store", "set", key, value}, h).status, 0);
    EXPECT_EQ(runLumora({"store", "get", key}, h).out, value + "\n") << key;
  }
  EXPECT_EQ(runLumora({"store", "get", "never"}, h).out, "0\n") << "a missing key reads 0";
  auto list = nlohmann::json::parse(runLumora({"store", "list"}, h).out);
  EXPECT_EQ(list["ennatys1"], 1234);
  EXPECT_EQ(list["nan"], "NaN");
  EXPECT_TRUE(std::filesystem::exists(home.path() / "lumora" / "progress.db")) << "XDG_DATA_HOME is honoured";

  ASSERT_EQ(runLumora({"store", "erase"}, h).status, 0);
  EXPECT_EQ(runLumora({"store", "list"}, h).out, "{}\n");
}

TEST(Program, RefusesASecondGameOnTheSameSave) {
  TempDir dir;
  auto lock = DataDirLock::tryAcquire(dir.path());
  ASSERT_TRUE(lock);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--headless", "--seconds", "0", "--data-dir", dir.path().string()},
                                             {"store", "set", "k", "1", "--data-dir", dir.path().string()}}) {
    ProcessResult r = runLumora(args);
    EXPECT_EQ(r.status, 1) << args.front();
    EXPECT_NE(r.err.find("already running"), std::string::npos) << r.err;
  }
}

TEST(Program, SetsADamagedSaveAsideAndStartsAfresh) {
  TempDir dir;
  std::ofstream(dir.path() / "progress.db") << "this is not a database, just some words that got here";
  ProcessResult r = runLumora({"--headless", "--seconds", "0.5", "--dump-store", "--data-dir", dir.path().string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // Nothing of the old file survives: only what the fresh start writes (the settings it applies).
  auto store = nlohmann::json::parse(r.out);
  EXPECT_FALSE(store.contains("ennatys1"));
  EXPECT_EQ(store.value("isHighSave", -1.0f), 0);
  EXPECT_FALSE(r.err.empty()) << "the damage is reported";
  int kept = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    kept += e.path().filename().string().starts_with("progress.db.damaged-");
  }
  EXPECT_EQ(kept, 1);
}

// Where the data directory cannot be written, or not even made, the game plays from the
// progress it finds there, says once that nothing will be kept, and changes nothing on disk.
TEST(Program, PlaysOnWithoutSavingWhereItCannotWrite) {
  struct Case {
    const char* what;
    bool folderReadOnly, fileReadOnly;
  };
  for (const Case& c : {Case{"read-only folder", true, true}, Case{"read-only progress file", false, true}}) {
    SCOPED_TRACE(c.what);
    TempDir home;
    const auto data = home.path() / "data";
    ASSERT_EQ(runLumora({"store", "set", "ennatys1", "1234", "--data-dir", data.string()}).status, 0);
    const auto before = std::filesystem::last_write_time(data / "progress.db");
    std::filesystem::permissions(data / "progress.db", std::filesystem::perms::owner_read);
    if (c.folderReadOnly) {
      std::filesystem::permissions(data, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    RunOptions options;
    options.obeyFilePermissions = true;
    ProcessResult r = runLumora({"--headless", "--seconds", "1", "--dump-store", "--data-dir", data.string()}, options);
    if (r.status == -1) std::filesystem::permissions(data, std::filesystem::perms::owner_all);
    if (r.status == -1) GTEST_SKIP() << "running as root and cannot give up root's file access";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("lumora: cannot save progress ("), std::string::npos) << r.err;
    auto store = nlohmann::json::parse(r.out);
    EXPECT_EQ(store["ennatys1"], 1234) << "the progress that is there is played with";
    EXPECT_EQ(store["isHighSave"], 0) << "and the game's writes are kept in memory";
    // The store commands that only read work there too; a change is refused.
    auto command = [&](std::vector<std::string> args) {
      args.insert(args.end(), {"--data-dir", data.string()});
      return runLumora(args, options);
    };
    ProcessResult list = command({"store", "list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(nlohmann::json::parse(list.out), nlohmann::json::parse(R"({"ennatys1": 1234})"));
    EXPECT_EQ(command({"store", "get", "ennatys1"}).out, "1234\n");
    EXPECT_EQ(command({"store", "set", "ennatys1", "1"}).status, 1);
    std::filesystem::permissions(data, std::filesystem::perms::owner_all);
    EXPECT_EQ(std::filesystem::last_write_time(data / "progress.db"), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data), {}), 1) << "only progress.db";
  }

  ProcessResult r = runLumora({"--headless", "--seconds", "1", "--dump-store", "--data-dir", "/proc/no/such/folder"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("lumora: cannot save progress (cannot create the data directory /proc/no/such/folder"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out)["isHighSave"], 0);
}

// Keys are text: one that is not UTF-8 is bad usage, refused before anything is opened, and one
// that got into the file anyway is still listed, its odd bytes shown as \xNN, by store list and
// --dump-store alike.
TEST(Program, RefusesKeysThatAreNotTextAndListsThoseInTheFile) {
  TempDir dir;
  const auto data = dir.path() / "data";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"store", "set", "\xff\xfe", "1"}, {"store", "get", "laps\xc0"}}) {
    std::vector<std::string> withData = args;
    withData.insert(withData.end(), {"--data-dir", data.string()});
    ProcessResult r = runLumora(withData);
    EXPECT_EQ(r.status, 2) << args[1];
    EXPECT_NE(r.err.find("is not UTF-8 text"), std::string::npos) << r.err;
  }
  // Nor may a key be empty, or hold control bytes that would reach a terminal listing it.
  for (const auto& [key, says] : std::vector<std::pair<std::string, std::string>>{
           {"", "a key cannot be empty"},
           {"a\x1b[31mred", "the key \"a\\x1B[31mred\" holds control characters"},
           {"tab\there", "holds control characters"}}) {
    ProcessResult r = runLumora({"store", "set", key, "1", "--data-dir", data.string()});
    EXPECT_EQ(r.status, 2) << says;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(data));

  std::ostringstream log;
  SaveStore::open(data, log)->writeFloat("\xff\xfe", 1);
  ProcessResult list = runLumora({"store", "list", "--data-dir", data.string()});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(nlohmann::json::parse(list.out), nlohmann::json::parse(R"({"\\xFF\\xFE": 1})"));
  ProcessResult dump = runLumora({"--headless", "--seconds", "0.1", "--dump-store", "--data-dir", data.string()});
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(nlohmann::json::parse(dump.out)["\\xFF\\xFE"], 1);
}

// Store commands that a script starts all at once each wait their turn at the data folder.
TEST(Program, StoreCommandsStartedTogetherEachWaitTheirTurn) {
  TempDir dir;
  const std::string data = dir.path().string();
  constexpr int kCommands = 20;
  std::vector<ProcessResult> results(kCommands);
  std::vector<std::thread> commands;
  for (int i = 0; i < kCommands; ++i) {
    commands.emplace_back([&, i] {
      results[i] = runLumora({"store", "set", "key" + std::to_string(i), std::to_string(i), "--data-dir", data});
    });
  }
  for (auto& c : commands) c.join();
  for (const auto& r : results) EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(runLumora({"store", "list", "--data-dir", data}).out).size(), kCommands);
}

TEST(Program, RunsTheFirstSceneHeadlessAndAnswersHelpAndVersion) {
  TempDir dir;
  ProcessResult r =
      runLumora({"--headless", "--seconds", "1", "--seed", "3", "--dump-scene", "--data-dir", dir.path().string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(nlohmann::json::parse(r.out).is_array());
  EXPECT_EQ(runLumora({"--help"}).status, 0);
  EXPECT_EQ(runLumora({"--version"}).out.rfind("lumora ", 0), 0u);
  ProcessResult window = runLumora({"--data-dir", dir.path().string()});
  EXPECT_EQ(window.status, 1);
  EXPECT_NE(window.err.find("--headless"), std::string::npos);
}

}  // namespace
}  // namespace lumora::test

namespace lumora::test {
namespace {

// SIGTERM, SIGINT and SIGHUP end a game alike, headless or in a window: the frame ends, the
// progress and the kept run are saved, the game ends as it would by itself (a headless game
// still prints what --dump-store asks for) and exits 128 + N.
TEST(Program, EndSignalsEndTheGameAsItWouldEndByItself) {
  struct Case {
    const char* signal;
    int number;
    bool windowed;
  };
  for (const Case& c : std::vector<Case>{
           {"TERM", 15, false}, {"INT", 2, false}, {"HUP", 1, false}, {"TERM", 15, true}, {"HUP", 1, true}}) {
    TempDir dir;
    const std::string data = (dir.path() / "data").string(), script = (dir.path() / "in.txt").string();
    std::ofstream(script) << "1.5 key Space\n";
    // A window plays no script: there the end is all that is looked at.
    const std::string mode = c.windowed
                                 ? "--window 320x240"
                                 : "--headless --dump-store --scene ProvingGround --seconds 100000 --input " + script;
    const std::string line = std::string(LUMORA_BINARY) + " " + mode + " --data-dir " + data + " > " +
                             (dir.path() / "out.txt").string() + " & pid=$!; sleep " + (c.windowed ? "4" : "2") +
                             "; kill -" + c.signal + " $pid; wait $pid; echo $?";
    RunOptions o;
    // The GL driver keeps a few allocations until exit, which a sanitizer build's leak check
    // would turn into exit status 1 (our own code's leaks are checked headless).
    o.env = {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    ProcessResult r = runProgram("/bin/bash", {"-c", line}, o);
    SCOPED_TRACE(std::string(c.signal) + (c.windowed ? " in a window" : " headless"));
    EXPECT_EQ(r.out, std::to_string(128 + c.number) + "\n") << r.err;
    if (c.windowed) {
      EXPECT_EQ(runLumora({"store", "set", "ennatys1", "1", "--data-dir", data}).status, 0) << "the saves are let go";
      continue;
    }
    {
      std::ifstream dumped(dir.path() / "out.txt");
      nlohmann::json store = nlohmann::json::parse(dumped, nullptr, false);
      EXPECT_GT(store.value("totalDrived", 0.0), 0) << "the game ended as it would, and printed its store";
    }
    ProcessResult saved = runLumora({"store", "get", "totalDrived", "--data-dir", data});
    EXPECT_NE(saved.out, "0\n") << "the run's points are saved";
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "runs" / "ProvingGround-2.run")) << "and the run kept";
  }
}

}  // namespace
}  // namespace lumora::test
