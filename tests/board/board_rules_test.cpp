// The board's rules in process: keys, the boards' periods, the queue's leases (a run
// settled exactly once however its verifiers die), and the verifier's time limit and kept setup.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "board/Board.h"
#include "board/Identity.h"
#include "board/Verifier.h"
#include "replay/Verify.h"
#include "support/BoardServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

using namespace lumora::board;

// Calls the board's functions directly, without a server, and hands them times as plain numbers,
// so a lease can run out or a week can turn without waiting. The queue tests take a run through
// submit, claim and settle on a migrated database. The verifier tests play sample runs again, and
// to compare a kept ReplaySetup with a fresh one they reduce each result to a Decision. The last
// test inspects the built program itself.
TEST(Keys, OnlyABearerOf64LowercaseHexDigitsAndOnlyItsHashIsKept) {
  const std::string key = keyOf(42);
  EXPECT_EQ(bearerKey("Bearer " + key), key);
  // Near misses in turn: nothing, no scheme, 63 digits, a lower-case scheme, upper-case digits and
  // a trailing space.
  for (const std::string& bad : {std::string(""), key, "Bearer " + key.substr(1), "bearer " + key,
                                 "Bearer " + std::string(64, 'F'), "Bearer " + key + " "}) {
    EXPECT_EQ(bearerKey(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(percentDecoded("Ivy%20%26%20Co"), "Ivy & Co");
  EXPECT_EQ(percentDecoded("%e2%9c%93"), "\xe2\x9c\x93");
  // A broken escape refuses the whole string; it is not passed through as text.
  for (const char* bad : {"%", "%2", "%zz"}) EXPECT_EQ(percentDecoded(bad), std::nullopt) << bad;
}

TEST(Periods, WeeksStartOnMondayAndDaysAtMidnightUtc) {
  struct Row {
    const char* when;
    std::int64_t t, day, week;
  };
  // The epoch's week began on Monday 1969-12-29, three days before zero, so weekStart must round
  // down into negative numbers. The Sunday row is one second short of 1797811200 + 604800, where
  // the next week starts.
  const Row rows[] = {
      {"the epoch, a Thursday", 0, 0, -3 * 86400},
      {"Christmas Eve 2026, a Thursday, 18:00", 1798135200, 1798070400, 1797811200},
      {"Monday 2026-12-21 00:00", 1797811200, 1797811200, 1797811200},
      {"Sunday 2026-12-27 23:59:59", 1798415999, 1798329600, 1797811200},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(dayStart(row.t), row.day) << row.when;
    EXPECT_EQ(weekStart(row.t), row.week) << row.when;
  }
  EXPECT_EQ(isoTime(1798135200), "2026-12-24T18:00:00Z");
}

// Gives each test a migrated board on a new database. The members are destroyed in reverse order,
// so the board goes before the connection it was made with, and that goes before the database.
class Queue : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgresql" && !Postgres::whyNot().empty()) GTEST_SKIP() << Postgres::whyNot();
    backend = std::make_unique<Backend>(GetParam());
    db = openDatabase(backend->url(), 4);
    board = std::make_unique<Board>(*db);
    board->migrate();
  }
  std::unique_ptr<Backend> backend;
  std::unique_ptr<Database> db;
  std::unique_ptr<Board> board;
};

// The lease is 60 seconds from t: a claim at t + 30 finds nothing, and one at t + 61 gets the same
// run with its attempts at 2.
TEST_P(Queue, ARunIsLeasedToOneVerifierAndSettledExactlyOnce) {
  const std::int64_t t = 1798135200;
  board->submit(sha256Hex(keyOf(1)), "Holly", "run bytes", t);
  auto first = board->claim(t, 60);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->body, "run bytes");
  EXPECT_FALSE(board->claim(t + 30, 60)) << "leased: no one else takes it";

  // The first verifier dies; once its lease runs out the run is taken again.
  auto second = board->claim(t + 61, 60);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->id, first->id);
  EXPECT_EQ(second->attempts, 2);
  Outcome good{true, "countryside", 2, 1234.5, ""};
  // The outcome is as good as the second verifier's, so what refuses it is the lease the claim
  // carries.
  EXPECT_FALSE(board->settle(*first, good, t + 62)) << "a lost lease settles nothing";
  EXPECT_TRUE(board->settle(*second, good, t + 62));
  EXPECT_FALSE(board->settle(*second, good, t + 63)) << "settled once only";
  // This is long after the second lease would have ended, so the run stays away because it is
  // settled, not because it is leased.
  EXPECT_FALSE(board->claim(t + 500, 60));

  nlohmann::json b = board->board(kTracks[0], 2, "all", 10, std::nullopt, t + 70);
  EXPECT_EQ(b["players"], 1);
  // 1234.5 has an exact binary form, so equality holds after the trip through either database.
  EXPECT_EQ(b["top"][0]["score"], 1234.5);
  EXPECT_EQ(board->waiting(), 0);
}

TEST_P(Queue, MigratingAgainChangesNothingAndANewerSchemaIsRefused) {
  board->submit(sha256Hex(keyOf(1)), "Holly", "run bytes", 100);
  board->migrate();
  // The waiting run survives the second migration.
  EXPECT_EQ(board->waiting(), 1);
  // The version is written past the Board, standing in for a database that a later program has
  // migrated.
  db->transaction([](Sql& sql) { sql.query("UPDATE schema_version SET version = 99"); });
  EXPECT_THROW(board->migrate(), DatabaseError);
}

INSTANTIATE_TEST_SUITE_P(Backends, Queue, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& p) { return p.param; });

// The same run is judged under two limits. One microsecond is too short for a replay on any
// machine, so the refusal does not hang on the machine's speed.
TEST(Verifier, ARunOverItsCpuLimitIsRefusedSayingSo) {
  const std::string run = sampleRuns().countryside[0];
  Outcome o = verifyBody(run, LUMORA_REAL_ASSETS, 60);
  EXPECT_TRUE(o.verified) << o.reason;
  EXPECT_GT(o.score, 0);
  Outcome slow = verifyBody(run, LUMORA_REAL_ASSETS, 1e-6);
  EXPECT_FALSE(slow.verified);
  EXPECT_NE(slow.reason.find("CPU time"), std::string::npos) << slow.reason;
}

// What verifyRun decides of a run, in full: a kept setup must decide every run as a fresh one.
struct Decision {
  int status = 0;  // a VerifyError's, else 0
  std::string message, difference;
  // Scores are kept and compared as bits, so a difference in the last place counts and a NaN
  // equals itself, which == on floats would not give.
  std::uint32_t scoreBits = 0;
  RunEnd claimed;
  bool operator==(const Decision& o) const {
    return status == o.status && message == o.message && difference == o.difference && scoreBits == o.scoreBits &&
           claimed.scene == o.claimed.scene && claimed.level == o.claimed.level &&
           claimed.firstFrame == o.claimed.firstFrame && claimed.frames == o.claimed.frames &&
           std::bit_cast<std::uint32_t>(claimed.score) == std::bit_cast<std::uint32_t>(o.claimed.score) &&
           claimed.finalPlacement == o.claimed.finalPlacement && claimed.car == o.claimed.car;
  }
};

// Runs one verification and flattens its result or its VerifyError into a Decision; after an error
// the score and claim keep their defaults. Other exceptions pass through and fail the test. Each
// call reads from a stream of its own, starting at the run's first byte.
template <class Verify>
Decision decided(const std::string& run, Verify verify) {
  std::istringstream in(run);
  std::ostringstream log;
  Decision d;
  try {
    Verified v = verify(in, log);
    d.difference = v.difference;
    d.scoreBits = std::bit_cast<std::uint32_t>(v.score);
    d.claimed = v.claimed;
  } catch (const VerifyError& e) {
    d.status = e.status;
    d.message = e.what();
  }
  return d;
}

// Passing the assets folder instead of a setup means nothing is carried over from an earlier run.
Decision fresh(const std::string& run, const std::filesystem::path& assets) {
  return decided(run, [&](std::istream& in, std::ostream& log) { return verifyRun(in, "run", assets, log); });
}

Decision on(ReplaySetup& setup, const std::string& run) {
  return decided(run, [&](std::istream& in, std::ostream& log) { return verifyRun(in, "run", setup, log); });
}

// The run with its car's last place nudged and its checksum made anew: it plays otherwise.
std::string moved(std::string run) {
  std::istringstream in(run);
  const float z = readRunEnd(in).finalPlacement.position.z;
  // The float is looked for by its bytes as they lie in memory, and the first match is the one
  // changed.
  std::size_t at = run.find(std::string(reinterpret_cast<const char*>(&z), 4));
  if (at == std::string::npos) throw std::runtime_error("no final place in the run");
  run[at] ^= 1;
  // The last 8 bytes are the old checksum. It is cut off before the new sum is taken over the
  // rest, so the run is turned down for how it plays and not as a damaged file.
  run.resize(run.size() - 8);
  RunChecksum sum;
  sum.add(run.data(), run.size());
  RunWriter::appendChecksum(run, sum);
  return run;
}

TEST(Verifier, RunsOneAfterAnotherOnAKeptSetupAreDecidedAsOnFreshOnes) {
  const SampleRuns& s = sampleRuns();
  const std::string good = s.countryside[0];
  struct Row {
    const char* what;
    std::string run;
  };
  // The order matters: another track, a run that differs and one that is cut short come before
  // good runs, so anything they left in the setup would show in the later rows.
  const Row rows[] = {
      {"a run", good},
      {"one on another track", s.provingGround},
      {"one that plays otherwise", moved(s.countryside[1])},
      {"one cut short", good.substr(0, good.size() / 2)},
      {"another run", s.countryside[2]},
      {"the first again", good},
  };
  ReplaySetup setup(LUMORA_REAL_ASSETS);
  for (const Row& row : rows) {
    Decision expected = fresh(row.run, LUMORA_REAL_ASSETS);
    EXPECT_TRUE(on(setup, row.run) == expected)
        << row.what << ": fresh " << expected.status << " " << expected.message << expected.difference;
  }
  // Equal decisions could both be wrong, so these two lines fix what the good run and the changed
  // one must give.
  EXPECT_TRUE(fresh(good, LUMORA_REAL_ASSETS).difference.empty());
  EXPECT_FALSE(fresh(rows[2].run, LUMORA_REAL_ASSETS).difference.empty());
}

// What refused a template may pass next time (a file being replaced, no file handles left): a
// kept setup reads a refused file again, as a fresh one would, and keeps no refusal.
TEST(Verifier, AKeptSetupReadsAgainWhatItRefused) {
  TempDir dir;
  const std::filesystem::path assets = dir.path() / "assets";
  // The test breaks a template, so it works on a copy of the assets.
  std::filesystem::copy(LUMORA_REAL_ASSETS, assets, std::filesystem::copy_options::recursive);
  const std::filesystem::path elf = assets / "templates" / "pg_elf.json";
  const std::filesystem::path aside = dir.path() / "pg_elf.json";
  std::filesystem::rename(elf, aside);
  // The temporary stream closes at the end of the statement, so the broken JSON is on disk before
  // the setup reads it.
  std::ofstream(elf) << "{";

  ReplaySetup setup(assets);
  const std::string& run = sampleRuns().provingGround;
  Decision refused = on(setup, run);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.message.find("pg_elf"), std::string::npos) << refused.message;
  std::filesystem::rename(aside, elf);
  Decision again = on(setup, run);
  EXPECT_TRUE(again == fresh(run, assets)) << again.status << " " << again.message;
  // Equality alone would also hold if both were refused, so success is checked by itself.
  EXPECT_EQ(again.status, 0) << again.message;
}

// ldd also lists libraries that come in through other libraries, so an indirect dependency is
// caught. The names are matched as parts of words: libGL finds libGLX too.
TEST(BoardProgram, LinksNoWindowSoundOrGraphicsLibrary) {
  ProcessResult ldd = runProgram("/usr/bin/ldd", {LUMORA_BOARD_BINARY}, {});
  ASSERT_EQ(ldd.status, 0) << ldd.err;
  for (const char* library : {"libSDL2", "libepoxy", "libGL", "libfluidsynth", "libimgui"}) {
    EXPECT_EQ(ldd.out.find(library), std::string::npos) << library << " in\n" << ldd.out;
  }
}

}  // namespace
}  // namespace lumora::test
