#include "engine/store/SaveStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/FaultyDisk.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::uint32_t bitsOf(float f) { return std::bit_cast<std::uint32_t>(f); }
float floatOf(std::uint32_t bits) { return std::bit_cast<float>(bits); }

std::vector<std::string> lines(const std::ostringstream& log) {
  std::vector<std::string> out;
  std::istringstream in(log.str());
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::filesystem::path& p, const std::string& bytes, std::streamoff at = 0) {
  std::fstream out(p, std::ios::binary | std::ios::in | std::ios::out);
  if (!out) out.open(p, std::ios::binary | std::ios::out);
  out.seekp(at);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on the file through a connection of its own, as a person with the sqlite3 shell would.
void runSql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Another program holding the database's write lock, so that the store's commits fail with
// SQLITE_BUSY for as long as this object lives.
class WriteLockHolder {
 public:
  explicit WriteLockHolder(const std::filesystem::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~WriteLockHolder() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }

 private:
  sqlite3* db_ = nullptr;  // the other program's connection
};

// The copies that the store kept of damaged files in dir (not their companion files).
std::vector<std::filesystem::path> damagedCopies(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> found;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    bool companion = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
    if (name.starts_with("progress.db.damaged-") && !companion) found.push_back(e.path());
  }
  return found;
}

class SaveStoreTest : public ::testing::Test {
 protected:
  std::unique_ptr<SaveStore> open() { return SaveStore::open(dir_.path(), log_); }
  std::filesystem::path dbFile() const { return SaveStore::databaseFile(dir_.path()); }

  test::TempDir dir_;
  std::ostringstream log_;  // declared after dir_ and before any store, so it outlives them
};

TEST_F(SaveStoreTest, EveryFloatSurvivesReopeningBitForBit) {
  struct Case {
    const char* key;
    std::uint32_t bits;
  };
  const Case cases[] = {
      {"zero", 0x00000000},
      {"negative zero", 0x80000000},
      {"one and a half", 0x3fc00000},
      {"pi", 0x40490fdb},
      {"smallest denormal", 0x00000001},
      {"largest denormal", 0x807fffff},
      {"largest", 0x7f7fffff},
      {"lowest", 0xff7fffff},
      {"infinity", 0x7f800000},
      {"minus infinity", 0xff800000},
      {"quiet NaN with payload", 0x7fc12345},
      {"signalling NaN", 0x7f800001},
      {"negative NaN", 0xffd00002},
  };
  {
    auto store = open();
    store->writeFloat("pi", 3.0f);  // replaced below
    for (const auto& c : cases) store->writeFloat(c.key, floatOf(c.bits));
  }
  auto store = open();
  auto all = store->entries();
  EXPECT_EQ(all.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(bitsOf(store->readFloat(c.key)), c.bits);
    EXPECT_EQ(bitsOf(all[c.key]), c.bits);
  }
  EXPECT_EQ(bitsOf(store->readFloat("never written")), 0u);
  EXPECT_EQ(all.count("never written"), 0u);
  EXPECT_THAT(log_.str(), IsEmpty());
}

TEST_F(SaveStoreTest, KeysAreExactCaseSensitiveText) {
  const std::map<std::string, float> written = {
      {"best lap", 1},
      {"Best lap", 2},
      {"BEST LAP", 3},
      {"", 4},
      {"it's \"quoted\"", 5},
      {"'); DROP TABLE progress; --", 6},
      {"ünïcødé 🏁", 7},
      {std::string("a\0b", 3), 8},
      {"a", 9},
      {"%_\\", 10},
  };
  {
    auto store = open();
    for (const auto& [key, value] : written) store->writeFloat(key, value);
    EXPECT_EQ(store->entries(), written);
  }
  auto store = open();
  EXPECT_EQ(store->entries(), written);
  EXPECT_EQ(store->readFloat("best LAP"), 0.0f);
}

TEST_F(SaveStoreTest, EraseAllEmptiesTheStoreForGood) {
  {
    auto store = open();
    store->writeFloat("coins", 120);
    store->writeFloat("laps", 7);
    store->eraseAll();
    EXPECT_EQ(store->readFloat("coins"), 0.0f);
    EXPECT_THAT(store->entries(), IsEmpty());
  }
  {
    auto store = open();
    EXPECT_THAT(store->entries(), IsEmpty());
    store->writeFloat("laps", 1);
  }
  auto store = open();
  EXPECT_EQ(store->entries(), (std::map<std::string, float>{{"laps", 1}}));
  EXPECT_THAT(log_.str(), IsEmpty());
}

// A writer process that counts laps as the game counts its totals (read, add 1, write), with a
// second key written just before each lap, acknowledging each lap on a pipe once both writes
// are committed. Killed at random moments (while opening, inside commits and checkpoints), it
// must leave a store that opens cleanly with every acknowledged lap in it and no value that was
// never written.
TEST_F(SaveStoreTest, KilledWriterLosesNoAcknowledgedWrite) {
  constexpr int kKills = 200;
  std::mt19937 random(20261223);
  // Each kill comes a random number of laps into the writer's life (none: while it opens the
  // store) and a random time after that lap, so that it lands anywhere in a write.
  std::uniform_int_distribution<int> lapsFirst(0, 4), thenMicroseconds(0, 3000);
  std::uint32_t lastAck = 0;  // over all the writers so far, since each goes on from the store
  for (int round = 0; round < kKills; ++round) {
    const int lapsBeforeKill = lapsFirst(random), then = thenMicroseconds(random);
    SCOPED_TRACE("kill " + std::to_string(round) + ", " + std::to_string(then) + " us after " +
                 std::to_string(lapsBeforeKill) + " laps");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      std::ostringstream childLog;
      try {
        auto store = SaveStore::open(dir_.path(), childLog);
        for (;;) {
          float next = store->readFloat("laps") + 1;
          store->writeFloat("twice", 2 * next);
          store->writeFloat("laps", next);
          store->waitForCommits();
          if (!childLog.str().empty()) _exit(3);
          std::uint32_t ack = static_cast<std::uint32_t>(next);
          if (write(pipeFds[1], &ack, sizeof ack) != sizeof ack) _exit(4);
        }
      } catch (...) {
        _exit(2);
      }
    }
    close(pipeFds[1]);
    std::uint32_t ack = 0;
    for (int lap = 0; lap < lapsBeforeKill && read(pipeFds[0], &ack, sizeof ack) == static_cast<ssize_t>(sizeof ack);
         ++lap) {
      lastAck = ack;
    }
    usleep(static_cast<useconds_t>(then));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << WEXITSTATUS(status);
    while (read(pipeFds[0], &ack, sizeof ack) == static_cast<ssize_t>(sizeof ack)) lastAck = ack;
    close(pipeFds[0]);

    std::ostringstream log;
    auto store = SaveStore::open(dir_.path(), log);
    const float laps = store->readFloat("laps"), twice = store->readFloat("twice");
    // The lap after the last acknowledged one may have been committed just before the kill.
    ASSERT_TRUE(laps == static_cast<float>(lastAck) || laps == static_cast<float>(lastAck + 1)) << laps;
    ASSERT_TRUE(twice == 2 * laps || twice == 2 * (laps + 1)) << laps << " " << twice;
    ASSERT_THAT(log.str(), IsEmpty());
    lastAck = static_cast<std::uint32_t>(laps);
  }
  EXPECT_THAT(damagedCopies(dir_.path()), IsEmpty());
  RecordProperty("laps", static_cast<int>(lastAck));
}

TEST_F(SaveStoreTest, DamagedFileIsKeptAsideAndReplacedByAnEmptyStore) {
  const std::string garbage(10000, '\x5a');
  // The store's own table, as it makes it.
  static constexpr const char* kTable =
      "CREATE TABLE progress (key TEXT PRIMARY KEY NOT NULL, value REAL, bits INTEGER NOT NULL)";
  auto sql = [](std::string statements) { return [statements](const auto& file) { runSql(file, statements); }; };
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
  };
  const Case cases[] = {
      {"not a database", [&](const auto& file) { writeBytes(file, garbage); }},
      {"not a database, with a stale log",
       [&](const auto& file) {
         writeBytes(file, garbage);
         writeBytes(file.string() + "-wal", "old log");
       }},
      {"torn table page",
       [&](const auto& file) {
         {
           std::ostringstream quiet;
           auto store = SaveStore::open(file.parent_path(), quiet);
           for (int i = 0; i < 50; ++i) store->writeFloat("key " + std::to_string(i), static_cast<float>(i));
         }
         writeBytes(file, std::string(4096, '\xab'), 4096);  // page 2, the table's root
       }},
      {"random bytes",
       [](const auto& file) {
         std::mt19937 random(7);
         std::string bytes(8192, '\0');
         for (char& c : bytes) c = static_cast<char>(random());
         writeBytes(file, bytes);
       }},
      {"truncated",
       [](const auto& file) {
         {
           std::ostringstream quiet;
           auto store = SaveStore::open(file.parent_path(), quiet);
           for (int i = 0; i < 400; ++i) store->writeFloat("key " + std::to_string(i), static_cast<float>(i));
         }
         std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
       }},
      {"other columns", sql("CREATE TABLE progress (key TEXT PRIMARY KEY, value REAL)")},
      {"someone else's database", sql("CREATE TABLE scores (name TEXT)")},
      {"a view in the table's place", sql("CREATE VIEW progress AS SELECT 'laps' AS key, 1.0 AS value, 1 AS bits")},
      {"a constraint that refuses every write", sql("CREATE TABLE progress (key TEXT PRIMARY KEY NOT NULL, value REAL, "
                                                    "bits INTEGER NOT NULL CHECK (bits < 0))")},
      {"a trigger",
       sql(std::string(kTable) + "; CREATE TRIGGER no BEFORE INSERT ON progress BEGIN SELECT RAISE(ABORT, 'no'); END")},
      {"keys that ignore case",
       sql("CREATE TABLE progress (key TEXT PRIMARY KEY NOT NULL COLLATE NOCASE, value REAL, bits INTEGER NOT NULL)")},
      {"row without a float pattern", sql(std::string(kTable) + "; INSERT INTO progress VALUES ('laps', 3, 'three')")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    auto file = SaveStore::databaseFile(dir.path());
    c.damage(file);
    const std::string oldBytes = readBytes(file);
    const bool hadLog = std::filesystem::exists(file.string() + "-wal");
    std::ostringstream log;
    {
      auto store = SaveStore::open(dir.path(), log);
      EXPECT_THAT(store->entries(), IsEmpty());
      store->writeFloat("laps", 1);
    }
    auto reported = lines(log);
    ASSERT_EQ(reported.size(), 1u) << log.str();
    EXPECT_THAT(reported[0], HasSubstr("lumora: "));
    EXPECT_THAT(reported[0], HasSubstr("damaged"));

    auto kept = damagedCopies(dir.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_THAT(reported[0], HasSubstr(kept[0].string()));
    EXPECT_TRUE(readBytes(kept[0]) == oldBytes) << "the kept copy differs from the damaged file";
    if (hadLog) {
      EXPECT_EQ(readBytes(kept[0].string() + "-wal"), "old log");
      EXPECT_NE(readBytes(file.string() + "-wal"), "old log");
    }

    std::ostringstream again;
    auto store = SaveStore::open(dir.path(), again);
    EXPECT_EQ(store->entries(), (std::map<std::string, float>{{"laps", 1}}));
    EXPECT_THAT(again.str(), IsEmpty());
  }
}

// Writes made while a commit waits for the disk return at once, reads see them at once, and
// they go to the disk together in the next commit, in the order made: an eraseAll among them
// takes what came before it along.
TEST_F(SaveStoreTest, WritesMadeWhileACommitRunsGoTogetherInTheNextOne) {
  test::FaultyDisk disk;
  auto store = open();
  store->writeFloat("old", 1);
  store->waitForCommits();
  int flushes = disk.flushes();
  store->writeFloat("old", 2);
  store->waitForCommits();
  const int flushesOfACommit = disk.flushes() - flushes;
  ASSERT_GT(flushesOfACommit, 0);

  flushes = disk.flushes();
  disk.hold();
  store->writeFloat("laps", 1);
  disk.waitUntilHolding();  // that commit now waits for the disk
  for (int lap = 2; lap <= 50; ++lap) store->writeFloat("laps", static_cast<float>(lap));
  store->eraseAll();
  for (int i = 0; i < 20; ++i) store->writeFloat("key " + std::to_string(i), static_cast<float>(i));
  store->writeFloat("laps", 51);
  std::map<std::string, float> expected{{"laps", 51}};
  for (int i = 0; i < 20; ++i) expected["key " + std::to_string(i)] = static_cast<float>(i);
  EXPECT_EQ(store->entries(), expected);
  disk.release();
  store->waitForCommits();
  EXPECT_EQ(disk.flushes() - flushes, 2 * flushesOfACommit) << "one commit for laps 1, one for all the rest";
  EXPECT_FALSE(store->failing());
  store.reset();
  EXPECT_EQ(open()->entries(), expected);
  EXPECT_THAT(log_.str(), IsEmpty());
}

// An empty file is what a first start killed at once leaves behind (the file exists before
// anything is written to it); it holds no progress, so it is simply a new store.
TEST_F(SaveStoreTest, EmptyFileIsANewStore) {
  std::ofstream(dbFile()).close();
  open()->writeFloat("laps", 1);
  EXPECT_EQ(open()->entries(), (std::map<std::string, float>{{"laps", 1}}));
  EXPECT_THAT(log_.str(), IsEmpty());
  EXPECT_THAT(damagedCopies(dir_.path()), IsEmpty());
}

TEST_F(SaveStoreTest, FailedCommitKeepsValuesAndRetriesWithTheNextWrite) {
  auto store = open();
  store->writeFloat("old", 1);
  store->waitForCommits();
  {
    WriteLockHolder other(dbFile());
    store->writeFloat("laps", 5);
    EXPECT_EQ(store->readFloat("laps"), 5.0f);
    store->eraseAll();
    store->writeFloat("coins", 7);
    EXPECT_EQ(store->entries(), (std::map<std::string, float>{{"coins", 7}}));
    store->waitForCommits();
    auto reported = lines(log_);
    ASSERT_EQ(reported.size(), 1u) << "a run of failures is reported once";
    EXPECT_THAT(reported[0], HasSubstr("lumora: "));
    EXPECT_THAT(reported[0], HasSubstr(dbFile().string()));
  }
  store->writeFloat("best", 2);  // commits the erase and coins along with best
  store->waitForCommits();
  {
    WriteLockHolder other(dbFile());
    store->writeFloat("best", 3);
    store->waitForCommits();
    EXPECT_EQ(lines(log_).size(), 2u) << "a new failure after a success is reported again";
  }
  store.reset();  // the last attempt on closing saves best = 3
  EXPECT_EQ(lines(log_).size(), 2u);

  store = open();
  EXPECT_EQ(store->entries(), (std::map<std::string, float>{{"coins", 7}, {"best", 3}}));
  {
    WriteLockHolder other(dbFile());
    store->writeFloat("best", 4);
    store.reset();
    auto reported = lines(log_);
    ASSERT_EQ(reported.size(), 4u) << log_.str();
    EXPECT_THAT(reported[3], HasSubstr("lost"));
  }
  EXPECT_EQ(open()->readFloat("best"), 3.0f);
}

// The disk itself failing: full, or refusing a write or a flush with an I/O error, during a
// game or already when it starts. Each run of failures is reported once; the game goes on with
// the values in memory, and the next write after the disk recovers saves everything. What was
// saved before the failure is never lost, also when the game ends while the disk still fails.
TEST_F(SaveStoreTest, DiskFaultsAreReportedOnceAndLoseNothingSaved) {
  using Fault = test::FaultyDisk::Fault;
  for (Fault fault : {Fault::Full, Fault::WriteError, Fault::FlushError}) {
    SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)));
    for (bool recovers : {true, false}) {
      SCOPED_TRACE(recovers ? "the disk recovers" : "the game ends while the disk fails");
      test::TempDir dir;
      std::ostringstream log;
      {
        test::FaultyDisk disk;
        auto store = SaveStore::open(dir.path(), log);
        store->writeFloat("best", 10);
        store->writeFloat("laps", 1);
        store->waitForCommits();  // saved before the disk fails
        disk.set(fault);
        for (int lap = 2; lap <= 20; ++lap) {
          store->writeFloat("laps", store->readFloat("laps") + 1);
          ASSERT_EQ(store->readFloat("laps"), static_cast<float>(lap));
        }
        store->writeFloat("coins", 5);
        store->waitForCommits();
        auto reported = lines(log);
        ASSERT_EQ(reported.size(), 1u) << log.str();
        EXPECT_THAT(reported[0],
                    HasSubstr("lumora: cannot save progress to " + SaveStore::databaseFile(dir.path()).string()));
        EXPECT_TRUE(store->failing());
        if (recovers) {
          disk.set(Fault::None);
          store->writeFloat("laps", 21);
          store->waitForCommits();
          EXPECT_FALSE(store->failing());
        }
      }
      std::ostringstream again;
      auto store = SaveStore::open(dir.path(), again);
      EXPECT_THAT(again.str(), IsEmpty());
      auto saved = store->entries();
      if (recovers) {
        EXPECT_EQ(lines(log).size(), 1u) << log.str();
        EXPECT_EQ(saved, (std::map<std::string, float>{{"best", 10}, {"coins", 5}, {"laps", 21}}));
      } else {
        ASSERT_EQ(lines(log).size(), 2u) << log.str();
        EXPECT_THAT(lines(log)[1], HasSubstr("lost"));
        // A failed flush may still have reached the file; either way only whole written values.
        EXPECT_EQ(saved["best"], 10);
        EXPECT_GE(saved["laps"], 1);
        EXPECT_LE(saved["laps"], 20);
        EXPECT_EQ(saved["laps"], std::floor(saved["laps"]));
      }
    }
  }
}

// Runs `play` on the store of dir in a child process that then ends, once its writes are
// committed, without closing the store, as a killed game does: what it wrote since the last
// checkpoint stays in the log.
void writeAndVanish(const std::filesystem::path& dir, const std::function<void(SaveStore&)>& play) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::ostringstream quiet;
    auto store = SaveStore::open(dir, quiet);
    play(*store);
    store->waitForCommits();
    _exit(quiet.str().empty() ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_GT(std::filesystem::file_size(SaveStore::databaseFile(dir).string() + "-wal"), 0u);
}

// The saved progress is read all the same, also when it is still in the log of a game that was
// killed and the log's index (-shm) is gone, which a full disk does not let SQLite make again.
TEST_F(SaveStoreTest, DiskFullAtStartIsReportedOnceAndSavedWhenItRecovers) {
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "the last game was killed and its log's index deleted" : "the last game ended");
    test::TempDir dir;
    std::ostringstream log;
    const auto file = SaveStore::databaseFile(dir.path());
    if (killed) {
      writeAndVanish(dir.path(), [](SaveStore& store) { store.writeFloat("best", 10); });
      std::filesystem::remove(file.string() + "-shm");
    } else {
      SaveStore::open(dir.path(), log)->writeFloat("best", 10);
    }
    test::FaultyDisk disk;
    disk.set(test::FaultyDisk::Fault::Full);
    auto store = SaveStore::open(dir.path(), log);
    EXPECT_EQ(lines(log).size(), 1u) << "said at once: " << log.str();
    EXPECT_EQ(store->readFloat("best"), 10) << "the saved progress is read all the same";
    store->writeFloat("laps", 1);
    store->writeFloat("laps", 2);
    store->waitForCommits();
    ASSERT_EQ(lines(log).size(), 1u) << log.str();
    EXPECT_THAT(lines(log)[0], HasSubstr("cannot save progress to " + file.string()));
    disk.set(test::FaultyDisk::Fault::None);
    store->writeFloat("coins", 5);
    store.reset();
    EXPECT_EQ(SaveStore::open(dir.path(), log)->entries(),
              (std::map<std::string, float>{{"best", 10}, {"coins", 5}, {"laps", 2}}));
    EXPECT_EQ(lines(log).size(), 1u) << log.str();
  }
}

// What a long game writes: after each run the total and the run counter grow, now and then a
// record falls or something is unlocked under a key of its own. Written as fast as the store
// takes them, or each committed before the next, as writes moments apart are.
void playRuns(SaveStore& store, int runs, bool oneCommitEach = false) {
  auto write = [&](const std::string& key, float value) {
    store.writeFloat(key, value);
    if (oneCommitEach) store.waitForCommits();
  };
  for (int run = 1; run <= runs; ++run) {
    const float points = static_cast<float>(run % 37 * 11 + 5);
    write("totalDrived", store.readFloat("totalDrived") + points);
    write("runs", store.readFloat("runs") + 1);
    if (points > store.readFloat("best")) write("best", points);
    if (run % 100 == 0) write("unlocked " + std::to_string(run / 100), 1);
  }
}

// A real disk with little room beside the store, the rest taken by other files: the store's log
// must stay small enough to fit. When the disk fills to the last byte early in a game, while the
// log is still short, the room the log holds is enough to go on once the log has been copied
// into the database and emptied, again and again. Either way a long session saves every value
// and never says it cannot.
TEST(SaveStoreOnARealDisk, ALongSessionWithLittleRoomLosesNothing) {
  struct Case {
    std::uint64_t room;     // bytes left free
    int runsBeforeFilling;  // of the session, before the disk fills
  };
  for (Case c : {Case{200u << 10, 0}, Case{1u << 20, 0}, Case{2u << 20, 0}, Case{0, 2}}) {
    SCOPED_TRACE(std::to_string(c.room >> 10) + " KB left free after " + std::to_string(c.runsBeforeFilling) + " runs");
    test::SmallDisk disk(c.room + (1u << 20));
    if (!disk.whyNot().empty()) GTEST_SKIP() << disk.whyNot();
    std::ostringstream log;
    playRuns(*SaveStore::open(disk.path(), log), 30);  // an earlier game, which leaves no log
    std::map<std::string, float> played;
    {
      auto store = SaveStore::open(disk.path(), log);
      // The log holds one commit for each write made before the disk fills.
      playRuns(*store, c.runsBeforeFilling, true);
      disk.fill(c.room);
      playRuns(*store, 1500);
      store->waitForCommits();
      EXPECT_FALSE(store->failing());
      played = store->entries();
    }
    EXPECT_THAT(log.str(), IsEmpty());
    EXPECT_EQ(SaveStore::open(disk.path(), log)->entries(), played);
  }
}

// A game killed with changes in the log, whose index file (-shm) is then deleted, and a full
// disk at the next start: the store cannot open the file for writing, but it must read the log
// all the same, so that what the game adds later goes onto the real totals and not onto what the
// database held before the log.
TEST(SaveStoreOnARealDisk, ALogWithoutItsIndexIsReadWholeWhenTheDiskIsFull) {
  test::SmallDisk disk(1u << 20);
  if (!disk.whyNot().empty()) GTEST_SKIP() << disk.whyNot();
  writeAndVanish(disk.path(), [](SaveStore& store) {
    for (int run = 1; run <= 75; ++run) store.writeFloat("totalDrived", static_cast<float>(100 * run));
  });
  std::filesystem::remove(SaveStore::databaseFile(disk.path()).string() + "-shm");
  disk.fill();

  std::ostringstream log;
  auto store = SaveStore::open(disk.path(), log);
  EXPECT_THAT(log.str(), HasSubstr("cannot save progress"));
  EXPECT_EQ(store->readFloat("totalDrived"), 7500) << "the log is read";
  store->writeFloat("totalDrived", store->readFloat("totalDrived") + 50);
  store->waitForCommits();
  disk.unfill();
  store->writeFloat("runs", 1);
  store->waitForCommits();
  EXPECT_FALSE(store->failing());
  store.reset();
  EXPECT_EQ(lines(log).size(), 1u) << log.str();
  EXPECT_EQ(SaveStore::open(disk.path(), log)->entries(),
            (std::map<std::string, float>{{"runs", 1}, {"totalDrived", 7550}}));
}

// A game that cannot write its data directory starts from the progress it can read there,
// and neither the file nor the folder changes, whatever it plays.
TEST_F(SaveStoreTest, UnsavedStoreReadsWhatThereIsAndWritesNothing) {
  auto listing = [](const std::filesystem::path& dir) {
    std::map<std::string, std::size_t> files;  // each file's name and a hash of its bytes
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      files[e.path().filename()] = std::hash<std::string>{}(readBytes(e.path()));
    }
    return files;
  };
  {
    auto saved = open();
    saved->writeFloat("best", 10);
    saved->writeFloat("nan", floatOf(0x7fc00abc));
  }
  const auto before = listing(dir_.path());
  {
    auto store = SaveStore::unsaved(dir_.path());
    EXPECT_TRUE(store->failing());
    EXPECT_EQ(store->readFloat("best"), 10);
    EXPECT_EQ(bitsOf(store->readFloat("nan")), 0x7fc00abcu);
    store->writeFloat("best", 11);
    store->eraseAll();
    store->writeFloat("laps", 1);
    EXPECT_EQ(store->entries(), (std::map<std::string, float>{{"laps", 1}}));
  }
  EXPECT_EQ(listing(dir_.path()), before);

  // A game was killed and its log's index deleted: the log is read, and nothing made beside it.
  writeAndVanish(dir_.path(), [](SaveStore& store) { store.writeFloat("best", 12); });
  std::filesystem::remove(dbFile().string() + "-shm");
  const auto killed = listing(dir_.path());
  EXPECT_EQ(SaveStore::unsaved(dir_.path())->readFloat("best"), 12);
  EXPECT_EQ(listing(dir_.path()), killed);
  // A log that cannot be read at all: no game plays on from half the progress.
  std::filesystem::rename(dbFile().string() + "-wal", dir_.path() / "log");
  std::filesystem::create_directory(dbFile().string() + "-wal");
  try {
    SaveStore::unsaved(dir_.path());
    ADD_FAILURE() << "read a store without its log";
  } catch (const StoreError& e) {
    EXPECT_THAT(e.what(), HasSubstr(dbFile().string()));
  }
  std::filesystem::remove(dbFile().string() + "-wal");
  std::filesystem::rename(dir_.path() / "log", dbFile().string() + "-wal");

  std::ofstream(dbFile(), std::ios::binary | std::ios::trunc) << "not a database at all";
  EXPECT_THAT(SaveStore::unsaved(dir_.path())->entries(), IsEmpty());
  EXPECT_EQ(readBytes(dbFile()), "not a database at all");
  EXPECT_THAT(SaveStore::unsaved(dir_.path() / "not there")->entries(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "not there"));
}

TEST_F(SaveStoreTest, UnusablePlacesAreErrorsAndNotDamage) {
  writeBytes(dir_.path() / "plain file", "x");
  auto underFile = dir_.path() / "plain file" / "lumora";
  try {
    SaveStore::open(underFile, log_);
    ADD_FAILURE() << "opened a store under a regular file";
  } catch (const StoreError& e) {
    EXPECT_THAT(e.what(), HasSubstr(underFile.string()));
  }

  // A database the store cannot open says nothing about its contents: it must not be moved.
  std::filesystem::create_directory(dbFile());
  EXPECT_THROW(open(), StoreError);
  EXPECT_TRUE(std::filesystem::is_directory(dbFile()));
  EXPECT_THAT(damagedCopies(dir_.path()), IsEmpty());
  EXPECT_THAT(log_.str(), IsEmpty());
}

// SQLite opens no file whose full name is longer than its limit; a data folder that deep is
// named plainly as too long, and one just short enough works.
TEST_F(SaveStoreTest, ADataFolderTooDeepForSQLiteIsSaidPlainly) {
  auto folderWithFile = [&](std::size_t fileBytes) {
    std::filesystem::path dir = dir_.path() / std::to_string(fileBytes);
    const std::size_t tail = std::string("/progress.db").size();
    while (dir.string().size() + tail < fileBytes) {
      dir /= std::string(std::min<std::size_t>(100, fileBytes - tail - dir.string().size() - 1), 'd');
    }
    EXPECT_EQ(SaveStore::databaseFile(dir).string().size(), fileBytes);
    return dir;
  };
  const std::size_t longest = static_cast<std::size_t>(sqlite3_vfs_find(nullptr)->mxPathname) - 8;
  SaveStore::open(folderWithFile(longest), log_)->writeFloat("laps", 1);
  EXPECT_THAT(log_.str(), IsEmpty());
  const auto deep = folderWithFile(longest + 1);
  try {
    SaveStore::open(deep, log_);
    ADD_FAILURE() << "opened a store SQLite cannot name";
  } catch (const StoreError& e) {
    EXPECT_THAT(e.what(), HasSubstr("too long"));
    EXPECT_THAT(e.what(), HasSubstr(std::to_string(longest)));
  }
}

TEST(InMemorySaveStoreTest, BehavesLikeTheFileStoreWithoutFiles) {
  auto store = SaveStore::inMemory();
  store->writeFloat("laps", 2);
  store->writeFloat("laps", 3);
  store->writeFloat("nan", floatOf(0x7fc00abc));
  EXPECT_EQ(store->readFloat("laps"), 3.0f);
  EXPECT_EQ(bitsOf(store->readFloat("nan")), 0x7fc00abcu);
  EXPECT_EQ(store->readFloat("Laps"), 0.0f);
  EXPECT_EQ(store->entries().size(), 2u);
  store->eraseAll();
  EXPECT_THAT(store->entries(), IsEmpty());
}

}  // namespace
}  // namespace lumora
