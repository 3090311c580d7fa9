// What the game keeps for the board: the key, the addresses it takes, the runs waiting (the names
// it takes are the rule both sides share, tests/engine/text).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "online/BoardFiles.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

using test::TempDir;

TEST(BoardFiles, TheKeyIsMadeOnceAndOnlyThePlayerMayReadIt) {
  TempDir dir;
  BoardFiles files(dir.path());
  EXPECT_FALSE(files.key());
  std::string key = files.keyOrNew();
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(files.keyOrNew(), key);
  EXPECT_EQ(files.key(), key);
  EXPECT_NE(BoardFiles(TempDir().path()).keyOrNew(), key);  // random, not made from anything
  struct stat st {};
  ASSERT_EQ(stat((files.folder() / "key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  files.eraseAll();
  EXPECT_FALSE(files.key());
  EXPECT_NE(files.keyOrNew(), key);
}

TEST(BoardFiles, AddressesTheGameTalksTo) {
  struct Case {
    std::string address;
    bool taken;
  } cases[] = {
      {"http://127.0.0.1:8080", true}, {"https://board.example/lumora", true},
      {"http://[::1]:8080", true},     {"ftp://127.0.0.1", false},
      {"127.0.0.1:8080", false},       {"http://", false},
      {"http:///path", false},         {"http://a b", false},
      {"http://host\n", false},        {"http://user@host", false},
      {"http://:8080", false},
  };
  for (const Case& c : cases) EXPECT_EQ(boardAddressProblem(c.address).empty(), c.taken) << c.address;
}

TEST(BoardFiles, ARunIsHandedOnceByItsHashAndItsBytesStayUntilJudged) {
  TempDir dir;
  BoardFiles files(dir.path());
  std::string id = files.handRun("run bytes", "LumoraScene", 2, 1234);
  EXPECT_EQ(id, "a073bb701903d1ac8a0c9b9b4c96cafe43269c0436841c317c6f563973f5d7e5");  // SHA-256
  BoardRunRecord r = files.runs().at(0);
  r.status = BoardRunRecord::Status::Sent;
  files.update(r);
  EXPECT_EQ(files.handRun("run bytes", "LumoraScene", 2, 1234), id);  // the same run again: kept as it is
  ASSERT_EQ(files.runs().size(), 1u);
  EXPECT_EQ(files.runs()[0].status, BoardRunRecord::Status::Sent);
  EXPECT_EQ(files.waitingBytes(id), "run bytes");  // a board that loses it can have it again

  r.status = BoardRunRecord::Status::Verified;
  r.weekRank = 3;
  files.update(r);
  EXPECT_FALSE(files.waitingBytes(id));
  EXPECT_EQ(files.runs()[0].weekRank, 3);
}

TEST(BoardFiles, DamagedSettingsReadAsOff) {
  TempDir dir;
  BoardFiles files(dir.path());
  ASSERT_EQ(files.save({true, "Snowy Fox", "http://127.0.0.1:1"}), "");
  EXPECT_TRUE(files.settings().on);
  for (const char* text :
       {"{", "[]", R"({"on":true,"name":"","address":"http://127.0.0.1:1"})", R"({"on":"yes","name":7})"}) {
    std::ofstream(files.folder() / "settings.json") << text;
    EXPECT_FALSE(files.settings().on) << text;
  }
}

}  // namespace
}  // namespace lumora
