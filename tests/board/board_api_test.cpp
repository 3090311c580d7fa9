// The board's HTTP API end to end: the real lumora-board on loopback, on SQLite and on a
// PostgreSQL of the test's own, with runs the real game made. Every case runs on both.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "board/Identity.h"
#include "support/BoardServer.h"

namespace lumora::test {
namespace {

using nlohmann::json;

// Starts a board process on a database of the chosen kind, sends it requests as numbered players
// and checks the answers, from a run's upload to its place on a board. The path is the same
// throughout: submit posts a run's bytes, idOf gives the id to ask for, settled fetches the
// verdict, and only then are boards, files or counters read. SetUp makes a new Backend for each
// test, so the state shared within a test is that database, which a second BoardProcess on the
// same URL can take up. Options such as zero workers or a low rate put a board into the situation
// under test.
class BoardApi : public ::testing::TestWithParam<std::string> {
 protected:
  // GTEST_SKIP returns from SetUp and the test body is then not run, so a machine without a usable
  // PostgreSQL reports a skip with the reason, and no test meets the empty backend pointer.
  void SetUp() override {
    if (GetParam() == "postgresql" && !Postgres::whyNot().empty()) GTEST_SKIP() << Postgres::whyNot();
    backend = std::make_unique<Backend>(GetParam());
  }
  // A fixture member outlives the test body's locals, so the database is still there while the
  // BoardProcess objects using its URL shut down.
  std::unique_ptr<Backend> backend;
};

// A run's id is the SHA-256 of its bytes in hex, so a test can ask for a run without reading the
// id from the answer, and the same bytes sent twice are the same run.
std::string idOf(const std::string& body) { return board::sha256Hex(body); }

// Posts a run and hands back the parsed answer. The name goes into a header and must already be
// percent-encoded. With no answer the result is a null json and the failure is recorded here; a
// body that is not JSON throws from parse and fails the test.
json submit(httplib::Client& c, int who, const std::string& name, const std::string& body, int expect) {
  auto res = c.Post("/v1/runs", player(who, name), body, "application/octet-stream");
  EXPECT_TRUE(res);
  if (!res) return {};
  EXPECT_EQ(res->status, expect) << res->body;
  return json::parse(res->body);
}

// Expects a 200. Parsing with exceptions off turns a body that is not JSON into a discarded value,
// so the failure reported is the status check with the body in its message.
json get(httplib::Client& c, const std::string& path, const httplib::Headers& h = {}) {
  auto res = c.Get(path, h);
  EXPECT_TRUE(res && res->status == 200) << path << ": " << (res ? res->body : "no answer");
  return res ? json::parse(res->body, nullptr, false) : json();
}

TEST_P(BoardApi, VerifiedRunsAreRankedOneBestPerPlayerAndServedAsGhosts) {
  const auto& runs = sampleRuns().countryside;
  BoardProcess board(backend->url());
  auto c = board.client();

  json first = submit(*c, 1, "Holly", runs[0], 202);
  EXPECT_EQ(first, (json{{"id", idOf(runs[0])}, {"status", "waiting"}}));
  json a = settled(*c, idOf(runs[0]));
  ASSERT_EQ(a["status"], "verified") << a;
  EXPECT_EQ(a["track"], "countryside");
  EXPECT_EQ(a["level"], 2);
  EXPECT_EQ(a["rank"], (json{{"all", 1}, {"week", 1}, {"day", 1}}));
  EXPECT_EQ(a["of"], (json{{"all", 1}, {"week", 1}, {"day", 1}}));
  // The same bytes under the same key answer 200 with the verdict already reached, where a new run
  // answers 202 and waits.
  EXPECT_EQ(submit(*c, 1, "Holly", runs[0], 200)["status"], "verified") << "a resend is harmless";

  // A second player, and the first player's other runs: only each player's best counts.
  submit(*c, 2, "Ivy%20%26%20Co", runs[1], 202);
  submit(*c, 1, "Holly", runs[2], 202);
  double score[3];
  // All three verdicts must be in before a board is read, or the places below would depend on how
  // far the workers had come.
  for (int i = 0; i < 3; ++i) {
    json s = settled(*c, idOf(runs[i]));
    ASSERT_EQ(s["status"], "verified") << s;
    score[i] = s["score"];
  }
  const double holly = std::max(score[0], score[2]);
  // On equal scores >= picks runs[0], the one sent first, which agrees with the rule that a tie
  // goes to the earlier run.
  const std::string hollyRun = idOf(runs[score[0] >= score[2] ? 0 : 2]);

  for (const char* period : {"all", "week", "day"}) {
    json b = get(*c, std::string("/v1/boards/countryside/2?period=") + period, player(2));
    EXPECT_EQ(b["players"], 2) << b;
    ASSERT_EQ(b["top"].size(), 2u) << b;
    const json& top = b["top"];
    // Each player once, with their best; the higher score first (a tie goes to the earlier run).
    const int h = top[0]["name"] == "Holly" ? 0 : 1;
    // Which player leads depends on the sample runs' scores, so neither order is assumed. If Ivy &
    // Co leads, h is 1 and 1 - h is 0, and the same checks still meet the right rows.
    EXPECT_EQ(top[h]["name"], "Holly");
    EXPECT_EQ(top[h]["run"], hollyRun);
    EXPECT_EQ(top[h]["score"], holly);
    EXPECT_EQ(top[1 - h]["name"], "Ivy & Co");
    EXPECT_EQ(top[1 - h]["score"], score[1]);
    EXPECT_GE(top[0]["score"].get<double>(), top[1]["score"].get<double>());
    EXPECT_EQ(top[0]["rank"], 1);
    EXPECT_EQ(top[1]["rank"], 2);
    EXPECT_EQ(top[0]["date"].get<std::string>().size(), 20u) << "ISO 8601 UTC";
    EXPECT_EQ(b["around"], top) << "two places either side of the asking player";
  }
  EXPECT_EQ(get(*c, "/v1/boards/countryside/2?limit=1")["top"].size(), 1u);
  EXPECT_FALSE(get(*c, "/v1/boards/countryside/2").contains("around")) << "only when asked with a key";
  // Player 2 has a run on countryside but none on city, so the key brings the field, with nobody
  // in it.
  EXPECT_EQ(get(*c, "/v1/boards/city/2", player(2))["around"], json::array());

  auto file = c->Get("/v1/runs/" + hollyRun + "/file");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  // The board's best run is served, so the index repeats the choice made for hollyRun.
  EXPECT_EQ(file->body, runs[score[0] >= score[2] ? 0 : 2]) << "the verified run's own bytes";

  // A new name shows wherever the player is.
  auto renamed = c->Put("/v1/players/me", player(2), R"({"name":"Ivy"})", "application/json");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->status, 200);
  json renamedTop = get(*c, "/v1/boards/countryside/2")["top"];
  EXPECT_TRUE(renamedTop[0]["name"] == "Ivy" || renamedTop[1]["name"] == "Ivy") << renamedTop;

  json health = get(*c, "/v1/health");
  // The whole object is compared, so an added field fails here too. Nothing waits because all
  // three runs were settled above.
  EXPECT_EQ(health, (json{{"status", "ok"}, {"database", GetParam()}, {"waiting", 0}}));
  auto metrics = c->Get("/metrics");
  ASSERT_TRUE(metrics);
  // Four uploads were made but one was a resend, so three verifications are counted.
  EXPECT_NE(metrics->body.find("lumora_board_runs_verified_total 3"), std::string::npos) << metrics->body;
}

// Each upload is answered 202, since its content is judged only after it is queued; the refusal
// and its reason appear in the run's settled state.
TEST_P(BoardApi, RefusedRunsSayWhyAndAreNeitherRankedNorServed) {
  const std::string good = sampleRuns().countryside[0];
  std::string cut = good.substr(0, good.size() / 2);
  std::string otherBuild = good;
  auto at = otherBuild.find("lumora ");
  ASSERT_NE(at, std::string::npos) << "a run names its build";
  // The 7 skips the length of "lumora " and lands on the first character of the build. A 9 there
  // becomes 8 and anything else becomes 9, so the result differs from the real build whatever it
  // is.
  otherBuild[at + 7] = otherBuild[at + 7] == '9' ? '8' : '9';
  // One recorded frame changed: the game played again goes elsewhere than the file says.
  std::string edited = good;
  edited[edited.size() / 2] ^= 0x10;

  BoardProcess board(backend->url());
  auto c = board.client();
  struct Row {
    const char* what;
    std::string body;
    const char* reason;
  };
  // The last column is a part of the expected reason, not the whole text.
  const Row rows[] = {
      {"not a run", "hello", "not a run file"},
      {"cut short", cut, "not a run file"},
      {"another build's", otherBuild, "build"},
      {"on a scene with no board", sampleRuns().provingGround, "ProvingGround, which has no board"},
  };
  for (const Row& row : rows) submit(*c, 3, "Rudolph", row.body, 202);
  for (const Row& row : rows) {
    json s = settled(*c, idOf(row.body));
    EXPECT_EQ(s["status"], "refused") << row.what << ": " << s;
    // value gives an empty string when there is no reason, so a missing one fails the search
    // instead of throwing.
    EXPECT_NE(s.value("reason", "").find(row.reason), std::string::npos) << row.what << ": " << s;
    EXPECT_FALSE(s.contains("rank")) << row.what;
    auto file = c->Get("/v1/runs/" + idOf(row.body) + "/file");
    EXPECT_TRUE(file && file->status == 404) << row.what;
  }
  submit(*c, 3, "Rudolph", edited, 202);
  json e = settled(*c, idOf(edited));
  // Only the verdict is checked, not which test stopped the run, so the reason may differ between
  // runs.
  EXPECT_NE(e["status"], "verified") << "a run edited by hand is never ranked: " << e;
  EXPECT_EQ(get(*c, "/v1/boards/countryside/2")["players"], 0);
}

TEST_P(BoardApi, BadRequestsAreAnsweredWithTheirStatusAndAJsonReason) {
  // The limit is set low so that a body of 100001 bytes, one over, is enough to draw the 413.
  BoardProcess board(backend->url(), {"--max-run-bytes", "100000"});
  auto c = board.client();
  const std::string run = sampleRuns().countryside[0];
  const std::string none(64, '0');
  struct Row {
    const char* what;
    const char* method;
    std::string path;
    httplib::Headers headers;
    std::string body;
    int status;
  };
  // Names in headers are percent-encoded UTF-8: %E2%80%AE is U+202E. The rename row writes the
  // same character as a JSON escape, so the name check has to come after decoding on both routes.
  const std::vector<Row> rows = {
      {"no key", "POST", "/v1/runs", {{"X-Lumora-Name", "A"}}, run, 401},
      {"a key too short", "POST", "/v1/runs", {{"Authorization", "Bearer abc"}, {"X-Lumora-Name", "A"}}, run, 401},
      {"an upper-case key",
       "POST",
       "/v1/runs",
       {{"Authorization", "Bearer " + std::string(64, 'A')}, {"X-Lumora-Name", "A"}},
       run,
       401},
      {"no name", "POST", "/v1/runs", player(4), run, 400},
      {"an empty name", "POST", "/v1/runs", player(4, "%"), run, 400},
      {"a control character", "POST", "/v1/runs", player(4, "a%07b"), run, 400},
      {"a right-to-left override", "POST", "/v1/runs", player(4, "a%E2%80%AEb"), run, 400},
      {"a zero-width space", "POST", "/v1/runs", player(4, "a%E2%80%8Bb"), run, 400},
      {"21 characters", "POST", "/v1/runs", player(4, std::string(21, 'x')), run, 400},
      {"not UTF-8", "POST", "/v1/runs", player(4, "%FF"), run, 400},
      {"an empty body", "POST", "/v1/runs", player(4, "A"), "", 400},
      {"a body over the limit", "POST", "/v1/runs", player(4, "A"), std::string(100001, 'r'), 413},
      {"an unknown run", "GET", "/v1/runs/" + none, {}, "", 404},
      {"an unknown run's file", "GET", "/v1/runs/" + none + "/file", {}, "", 404},
      {"an unknown track", "GET", "/v1/boards/moon/2", {}, "", 404},
      {"an unknown level", "GET", "/v1/boards/city/5", {}, "", 404},
      {"an unknown period", "GET", "/v1/boards/city/1?period=year", {}, "", 400},
      {"a limit of 0", "GET", "/v1/boards/city/1?limit=0", {}, "", 400},
      {"a limit of 101", "GET", "/v1/boards/city/1?limit=101", {}, "", 400},
      {"a bad key on a board", "GET", "/v1/boards/city/1", {{"Authorization", "Bearer x"}}, "", 401},
      {"a rename without a key", "PUT", "/v1/players/me", {}, R"({"name":"A"})", 401},
      {"a rename that is no JSON", "PUT", "/v1/players/me", player(4), "name=A", 400},
      {"a rename to a bad name", "PUT", "/v1/players/me", player(4), "{\"name\":\"a\\u202eb\"}", 400},
      {"nothing here", "GET", "/v2/anything", {}, "", 404},
  };
  for (const Row& row : rows) {
    // The method is a const char*, so it is made a std::string first; == on the pointers would
    // compare addresses.
    httplib::Result res =
        std::string(row.method) == "POST"  ? c->Post(row.path, row.headers, row.body, "application/octet-stream")
        : std::string(row.method) == "PUT" ? c->Put(row.path, row.headers, row.body, "application/json")
                                           : c->Get(row.path, row.headers);
    ASSERT_TRUE(res) << row.what;
    EXPECT_EQ(res->status, row.status) << row.what << ": " << res->body;
    json j = json::parse(res->body, nullptr, false);
    // is_object comes first because indexing a discarded value would throw. A missing error key
    // reads as null, which is not a string, and fails with the row's name.
    EXPECT_TRUE(j.is_object() && j["error"].is_string()) << row.what << ": " << res->body;
  }
  EXPECT_EQ(get(*c, "/v1/health")["waiting"], 0) << "nothing refused was queued";
}

TEST_P(BoardApi, LimitsPerKeyAndPerAddressAnswer429WithRetryAfter) {
  const auto& runs = sampleRuns().countryside;
  {
    // With no workers the first run stays unverified, so the limit alone is at work.
    BoardProcess board(backend->url(), {"--key-rate", "2", "--workers", "0"});
    auto c = board.client();
    submit(*c, 5, "A", runs[0], 202);
    auto res = c->Post("/v1/runs", player(5, "A"), runs[1], "application/octet-stream");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 429);
    // stoi throws on an empty string, so an answer without the header fails here as well.
    EXPECT_GE(std::stoi(res->get_header_value("Retry-After")), 1);
    submit(*c, 6, "B", runs[1], 202) /* another key is not held back */;
  }
  BoardProcess board(backend->url(), {"--address-rate", "6", "--workers", "0"});
  auto c = board.client();
  EXPECT_EQ(c->Get("/v1/health")->status, 200);
  auto res = c->Get("/v1/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 429);
  EXPECT_TRUE(res->has_header("Retry-After"));

  // Behind a proxy on this machine, each address it forwards for has a limit of its own.
  BoardProcess proxied(backend->url(), {"--address-rate", "6", "--workers", "0", "--forwarded-for"});
  auto p = proxied.client();
  auto from = [&](const std::string& chain) { return p->Get("/v1/health", {{"X-Forwarded-For", chain}})->status; };
  EXPECT_EQ(from("10.0.0.1"), 200);
  EXPECT_EQ(from("10.0.0.1"), 429);
  EXPECT_EQ(from("10.0.0.1, 10.0.0.2"), 200) << "the proxy's own entry is the last";
  EXPECT_EQ(from("10.0.0.3, 10.0.0.2"), 429) << "what the client wrote before it counts for nothing";
}

TEST_P(BoardApi, AClientThatStopsMidRequestIsCutOff) {
  BoardProcess board(backend->url(), {"--read-timeout", "1"});
  // A bare socket is used because an HTTP client would send the whole request.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(board.port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The header promises 1000 bytes and only 3 follow, which leaves the server waiting for 997 more
  // until its read timeout of one second.
  const std::string part = "POST /v1/runs HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\nabc";
  ASSERT_EQ(write(s, part.data(), part.size()), static_cast<ssize_t>(part.size()));
  pollfd p{s, POLLIN, 0};
  // poll reports a closed connection as readable too, so it returns 1 whether the server answers
  // or hangs up; 0 would mean that neither happened in time.
  ASSERT_EQ(poll(&p, 1, 20000), 1) << "the server still waits after 20 s";
  char buf[512];
  ssize_t n = read(s, buf, sizeof buf);
  EXPECT_TRUE(n <= 0 || std::string(buf, static_cast<std::size_t>(n)).find(" 400 ") != std::string::npos)
      << "closed, or answered as a broken request";
  close(s);
}

TEST_P(BoardApi, RunsWaitingWhenABoardIsKilledAreVerifiedByTheNext) {
  const auto& runs = sampleRuns().countryside;
  {
    // Without workers both runs are sure to be still waiting when the process is killed, so the
    // verdicts below can only come from the next board.
    BoardProcess first(backend->url(), {"--workers", "0"});
    auto c = first.client();
    submit(*c, 7, "Star", runs[0], 202);
    submit(*c, 8, "Bell", runs[1], 202);
    first.kill();
  }
  BoardProcess next(backend->url());
  auto c = next.client();
  EXPECT_EQ(settled(*c, idOf(runs[0]))["status"], "verified");
  EXPECT_EQ(settled(*c, idOf(runs[1]))["status"], "verified");
  EXPECT_EQ(get(*c, "/v1/boards/countryside/2")["players"], 2);
}

// The second argument names each instance after its backend, so a failure shows which database it
// happened on.
INSTANTIATE_TEST_SUITE_P(Backends, BoardApi, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& p) { return p.param; });

}  // namespace
}  // namespace lumora::test
