// The board's rules in process: names and keys, the boards' periods, the queue's leases (a run
// settled exactly once however its verifiers die), and the verifier's time limit.
#include <gtest/gtest.h>

#include "board/Board.h"
#include "board/Identity.h"
#include "board/Verifier.h"
#include "support/BoardServer.h"
#include "support/Process.h"

namespace lumora::test {
namespace {

using namespace lumora::board;

TEST(Names, PrintableUtf8OfOneToTwentyCharacters) {
  struct Row {
    std::string name;
    const char* fault;  // "" for a good name
  };
  const Row rows[] = {
      {"Holly", ""},
      {"Tonttu 🎄 Ähtäri", ""},
      {std::string(20, 'x'), ""},
      {"ääääääääääääääääääää", ""},  // 20 characters in 40 bytes
      {"", "empty"},
      {std::string(21, 'x'), "longer than 20"},
      {"a\nb", "control"},
      {"a\x7f", "control"},
      {"a\xc2\x85", "control"},  // NEL, a C1 control
      {"a\xe2\x80\xae"
       "b",
       "bidirectional"},  // right-to-left override
      {"a\xe2\x81\xa6"
       "b",
       "bidirectional"},  // left-to-right isolate
      {"a\xe2\x80\x8b"
       "b",
       "zero-width"},
      {"\xef\xbb\xbf"
       "a",
       "zero-width"},  // a byte order mark
      {"\xff", "not UTF-8"},
      {"\xc0\xaf", "not UTF-8"},      // an overlong '/'
      {"\xed\xa0\x80", "not UTF-8"},  // a surrogate
      {"abc\xe2\x82", "not UTF-8"},   // cut short
  };
  for (const Row& row : rows) {
    std::string fault = nameFault(row.name);
    if (*row.fault == 0) {
      EXPECT_EQ(fault, "") << row.name;
    } else {
      EXPECT_NE(fault.find(row.fault), std::string::npos) << row.name << ": " << fault;
    }
  }
}

TEST(Keys, OnlyABearerOf64LowercaseHexDigitsAndOnlyItsHashIsKept) {
  const std::string key = keyOf(42);
  EXPECT_EQ(bearerKey("Bearer " + key), key);
  for (const std::string& bad : {std::string(""), key, "Bearer " + key.substr(1), "bearer " + key,
                                 "Bearer " + std::string(64, 'F'), "Bearer " + key + " "}) {
    EXPECT_EQ(bearerKey(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(percentDecoded("Ivy%20%26%20Co"), "Ivy & Co");
  EXPECT_EQ(percentDecoded("%e2%9c%93"), "\xe2\x9c\x93");
  for (const char* bad : {"%", "%2", "%zz"}) EXPECT_EQ(percentDecoded(bad), std::nullopt) << bad;
}

TEST(Periods, WeeksStartOnMondayAndDaysAtMidnightUtc) {
  struct Row {
    const char* when;
    std::int64_t t, day, week;
  };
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
  EXPECT_FALSE(board->settle(*first, good, t + 62)) << "a lost lease settles nothing";
  EXPECT_TRUE(board->settle(*second, good, t + 62));
  EXPECT_FALSE(board->settle(*second, good, t + 63)) << "settled once only";
  EXPECT_FALSE(board->claim(t + 500, 60));

  nlohmann::json b = board->board(kTracks[0], 2, "all", 10, std::nullopt, t + 70);
  EXPECT_EQ(b["players"], 1);
  EXPECT_EQ(b["top"][0]["score"], 1234.5);
  EXPECT_EQ(board->waiting(), 0);
}

TEST_P(Queue, MigratingAgainChangesNothingAndANewerSchemaIsRefused) {
  board->submit(sha256Hex(keyOf(1)), "Holly", "run bytes", 100);
  board->migrate();
  EXPECT_EQ(board->waiting(), 1);
  db->transaction([](Sql& sql) { sql.query("UPDATE schema_version SET version = 99"); });
  EXPECT_THROW(board->migrate(), DatabaseError);
}

INSTANTIATE_TEST_SUITE_P(Backends, Queue, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& p) { return p.param; });

TEST(Verifier, ARunOverItsCpuLimitIsRefusedSayingSo) {
  const std::string run = sampleRuns().countryside[0];
  Outcome o = verifyBody(run, LUMORA_REAL_ASSETS, 60);
  EXPECT_TRUE(o.verified) << o.reason;
  EXPECT_GT(o.score, 0);
  Outcome slow = verifyBody(run, LUMORA_REAL_ASSETS, 1e-6);
  EXPECT_FALSE(slow.verified);
  EXPECT_NE(slow.reason.find("CPU time"), std::string::npos) << slow.reason;
}

TEST(BoardProgram, LinksNoWindowSoundOrGraphicsLibrary) {
  ProcessResult ldd = runProgram("/usr/bin/ldd", {LUMORA_BOARD_BINARY}, {});
  ASSERT_EQ(ldd.status, 0) << ldd.err;
  for (const char* library : {"libSDL2", "libepoxy", "libGL", "libfluidsynth", "libimgui"}) {
    EXPECT_EQ(ldd.out.find(library), std::string::npos) << library << " in\n" << ldd.out;
  }
}

}  // namespace
}  // namespace lumora::test
