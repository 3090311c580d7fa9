// The game's link to the board, against the real lumora-board on loopback (SQLite), and against a
// server of the test's own that only counts what reaches it.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/text/PlayerName.h"
#include "online/BoardClient.h"
#include "online/BoardLink.h"
#include "replay/KeptRuns.h"
#include "support/BoardServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempDir;
using Kind = OnlineBoard::RunState::Kind;

/// A server on 127.0.0.1 that answers every request with 503 and counts them.
class CountingServer {
 public:
  CountingServer() {
    server_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.status = 503;
      return httplib::Server::HandlerResponse::Handled;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~CountingServer() {
    server_.stop();
    thread_.join();
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::atomic<int> requests{0};

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

/// Waits (at most `limit`) until `done` holds.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

/// Checks a run as `lumora runs import` does, with the real program.
std::string verifyWithTheGame(const fs::path& file) {
  test::ProcessResult r = test::runLumora({"verify", file.string()});
  return r.status == 0 ? "" : "it does not play as it claims";
}

/// A data folder with a kept run file in it, as the keeper hands them.
struct Game {
  TempDir dir;
  fs::path ghosts = dir.path() / "runs" / "raced";
  fs::path keep(const std::string& bytes, const std::string& name = "LumoraScene-2.run") {
    fs::create_directories(dir.path() / "runs");
    fs::path file = dir.path() / "runs" / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  std::unique_ptr<BoardLink> link(std::optional<std::string> address = std::nullopt) {
    return std::make_unique<BoardLink>(dir.path(), ghosts, verifyWithTheGame, address);
  }
};

TEST(BoardLink, NothingGoesOutBeforeOptingInNorAfterTurningOff) {
  CountingServer server;
  Game game;
  {
    auto link = game.link(server.address());
    link->handKeptRun(game.keep("a run"), "LumoraScene", 2, 100);
    EXPECT_FALSE(link->runAfter(0, "LumoraScene", 2));  // not handed: the player has not opted in
    EXPECT_EQ(link->optIn("Snowy Fox", server.address()), "");
    link->handKeptRun(game.keep("another run"), "LumoraScene", 2, 200);
    ASSERT_TRUE(eventually([&] { return server.requests > 0; }));
    ASSERT_TRUE(link->runAfter(0, "LumoraScene", 2));
    EXPECT_TRUE(eventually([&] { return link->runAfter(0, "LumoraScene", 2)->kind == Kind::Offline; }));
    link->optOut();
    std::this_thread::sleep_for(100ms);  // a request under way may end
  }
  int before = server.requests;
  auto link = game.link();  // a new launch, turned off, with a run still waiting
  EXPECT_FALSE(link->settings().on);
  EXPECT_EQ(link->settings().name, "Snowy Fox");
  link->handKeptRun(game.keep("a third run"), "LumoraScene", 2, 300);
  link->askPages("LumoraScene", 2);  // nor the board's pages, nor a run to race
  link->race(std::string(64, 'a'), "LumoraScene", 2);
  ASSERT_TRUE(eventually([&] { return link->raceState().state == OnlineBoard::Race::State::Failed; }));
  EXPECT_EQ(link->pages().state, OnlineBoard::Pages::State::Failed);
  std::this_thread::sleep_for(1500ms);  // past the first pause before trying again
  EXPECT_EQ(server.requests, before);
}

TEST(BoardLink, OptingInRefusesWhatTheBoardWouldAndKeepsNothing) {
  Game game;
  auto link = game.link();
  EXPECT_NE(link->optIn("", "http://127.0.0.1:1"), "");
  EXPECT_NE(link->optIn("evil\xE2\x80\xAEname", "http://127.0.0.1:1"), "");
  EXPECT_NE(link->optIn("Snowy Fox", ""), "");
  EXPECT_NE(link->optIn("Snowy Fox", "file:///etc/passwd"), "");
  EXPECT_FALSE(link->settings().on);
  EXPECT_FALSE(BoardFiles(game.dir.path()).key());
}

TEST(BoardLink, TheSuggestedNameIsOneTheBoardTakes) {
  Game game;
  auto link = game.link();
  // 64 pairs of words and 90 numbers: a thousand draws meet every pair with near certainty.
  for (int i = 0; i < 1000; ++i) {
    const std::string name = link->suggestedName();
    ASSERT_EQ(playerNameProblem(name), "") << name;
  }
}

TEST(BoardLink, ARunKeptAsANewBestComesBackRanked) {
  test::Backend db("sqlite");
  test::BoardProcess board(db.url());
  std::string address = "http://127.0.0.1:" + std::to_string(board.port());
  Game game;
  auto link = game.link(address);
  ASSERT_EQ(link->optIn("Snowy Fox", address), "");
  std::uint64_t before = link->runsHanded();
  const std::string& run = test::sampleRuns().countryside[0];
  link->handKeptRun(game.keep(run), "LumoraScene", 2, 0);
  ASSERT_TRUE(eventually([&] {
    auto s = link->runAfter(before, "LumoraScene", 2);
    return s && s->kind == Kind::Ranked;
  }));
  OnlineBoard::RunState s = *link->runAfter(before, "LumoraScene", 2);
  EXPECT_EQ(s.weekRank, 1);
  EXPECT_EQ(s.weekPlayers, 1);
  EXPECT_FALSE(link->runAfter(before, "LumoraScene", 3));  // another level's card says nothing

  // The board knows the player by the key's hash and the name given; the key itself never leaves
  // but in the Authorization header.
  auto c = board.client();
  auto page = c->Get("/v1/boards/countryside/2?period=week");
  ASSERT_TRUE(page);
  nlohmann::json j = nlohmann::json::parse(page->body);
  EXPECT_EQ(j["top"][0]["name"], "Snowy Fox");
  EXPECT_EQ(j["top"][0]["run"], sha256Hex(run));
  EXPECT_EQ(page->body.find(*BoardFiles(game.dir.path()).key()), std::string::npos);
}

TEST(BoardLink, AKilledBoardLosesNothingAndTheRunsGoOutWhenItAnswers) {
  test::Backend db("sqlite");
  auto board = std::make_unique<test::BoardProcess>(db.url());
  const int port = board->port();
  std::string address = "http://127.0.0.1:" + std::to_string(port);
  const auto& runs = test::sampleRuns().countryside;
  Game game;
  {
    auto link = game.link(address);
    ASSERT_EQ(link->optIn("Snowy Fox", address), "");
    board->kill();
    link->handKeptRun(game.keep(runs[0]), "LumoraScene", 2, 0);
    ASSERT_TRUE(eventually([&] { return link->runAfter(0, "LumoraScene", 2)->kind == Kind::Offline; }));
    link->handKeptRun(game.keep(runs[1], "other.run"), "LumoraScene", 2, 0);
  }  // the game ends with both runs waiting
  ASSERT_EQ(BoardFiles(game.dir.path()).runs().size(), 2u);

  auto link = game.link();  // the next launch, before the board is back
  std::this_thread::sleep_for(300ms);
  board = std::make_unique<test::BoardProcess>(
      db.url(), std::vector<std::string>{"--listen", "127.0.0.1:" + std::to_string(port)});
  ASSERT_TRUE(eventually(
      [&] {
        auto all = BoardFiles(game.dir.path()).runs();
        return std::all_of(all.begin(), all.end(),
                           [](const BoardRunRecord& r) { return r.status == BoardRunRecord::Status::Verified; });
      },
      90s));
  auto c = board->client();
  for (int i : {0, 1}) {
    auto res = c->Get("/v1/runs/" + sha256Hex(runs[i]));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
}

TEST(BoardLink, TheBoardsPagesAndRacingARunListedThere) {
  test::Backend db("sqlite");
  test::BoardProcess board(db.url());
  std::string address = "http://127.0.0.1:" + std::to_string(board.port());
  const auto& runs = test::sampleRuns().countryside;
  auto c = board.client();
  for (int n : {1, 2}) {  // two other players
    auto res = c->Post("/v1/runs", test::player(n, n == 1 ? "Comet" : "Robin"), runs[n], "application/octet-stream");
    ASSERT_TRUE(res);
    test::settled(*c, sha256Hex(runs[n]));
  }
  Game game;
  auto link = game.link(address);
  ASSERT_EQ(link->optIn("Snowy Fox", address), "");
  link->handKeptRun(game.keep(runs[0]), "LumoraScene", 2, 0);
  ASSERT_TRUE(eventually([&] { return link->runAfter(0, "LumoraScene", 2)->kind == Kind::Ranked; }));

  link->askPages("LumoraScene", 2);
  ASSERT_TRUE(eventually([&] { return link->pages().state != OnlineBoard::Pages::State::Asking; }));
  OnlineBoard::Pages pages = link->pages();
  ASSERT_EQ(pages.state, OnlineBoard::Pages::State::Ready) << pages.error;
  for (const OnlineBoard::Page* page : {&pages.week, &pages.all}) {
    EXPECT_EQ(page->players, 3);
    ASSERT_EQ(page->top.size(), 3u);
    ASSERT_TRUE(page->mine);
    EXPECT_EQ(page->mine->name, "Snowy Fox");
    int mine = 0;
    for (const auto& e : page->top) mine += e.mine;
    EXPECT_EQ(mine, 1);
  }

  // Racing a listed run: fetched, checked by the game, kept as the ghost of its track and level.
  const OnlineBoard::Entry& best = pages.all.top[0];
  link->race(best.run, "LumoraScene", 2);
  ASSERT_TRUE(eventually([&] { return link->raceState().state != OnlineBoard::Race::State::Fetching; }, 120s));
  ASSERT_EQ(link->raceState().state, OnlineBoard::Race::State::Ready) << link->raceState().message;
  std::ifstream raced(game.ghosts / "LumoraScene-2.run", std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(raced), {}};
  EXPECT_EQ(sha256Hex(bytes), best.run);

  // A run the board does not have, or asked for another level than its own, is not raced.
  for (auto [run, level] : {std::pair{std::string(64, 'a'), 2}, std::pair{best.run, 3}}) {
    link->race(run, "LumoraScene", level);
    ASSERT_TRUE(eventually([&] { return link->raceState().state != OnlineBoard::Race::State::Fetching; }, 120s));
    EXPECT_EQ(link->raceState().state, OnlineBoard::Race::State::Failed);
  }
  EXPECT_FALSE(fs::exists(game.ghosts / "LumoraScene-3.run"));

  // The raced run drives the ghost of its track and level in place of the player's own.
  KeptRuns kept(game.dir.path());
  ASSERT_EQ(kept.racedFileOf("LumoraScene-2"), game.ghosts / "LumoraScene-2.run");
  kept.readGhostInBackground("LumoraScene-2");
  kept.waitForKeeps();
  std::optional<std::optional<GhostRun>> ghost = kept.takeGhost();
  ASSERT_TRUE(ghost && *ghost);
  EXPECT_FALSE((*ghost)->path.empty());
}

TEST(BoardLink, EraseForgetsTheKeyAndTheRunsWaiting) {
  CountingServer server;
  Game game;
  auto link = game.link(server.address());
  ASSERT_EQ(link->optIn("Snowy Fox", server.address()), "");
  link->handKeptRun(game.keep("a run"), "LumoraScene", 2, 100);
  link->eraseAll();
  EXPECT_FALSE(link->settings().on);
  EXPECT_FALSE(BoardFiles(game.dir.path()).key());
  EXPECT_TRUE(BoardFiles(game.dir.path()).runs().empty());
  EXPECT_FALSE(link->runAfter(0, "LumoraScene", 2));
}

TEST(BoardLink, TheBoardIsAskedAgainAfterAGrowingPause) {
  using ms = std::chrono::milliseconds;
  EXPECT_EQ(BoardLink::retryPause(1), ms(1000));
  EXPECT_EQ(BoardLink::retryPause(2), ms(2000));
  EXPECT_EQ(BoardLink::retryPause(5), ms(16000));
  EXPECT_EQ(BoardLink::retryPause(6), ms(30000));
  EXPECT_EQ(BoardLink::retryPause(1000), ms(30000));
}

}  // namespace
}  // namespace lumora
