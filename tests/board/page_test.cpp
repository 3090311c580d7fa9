// The board's public page, rendered by headless Chromium as a phone would show it: every table
// holds its players in order, and a name written as HTML is shown as text, never as markup.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "board/Identity.h"
#include "support/BoardServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

// The path is looked up before anything else in the test, so a machine without the browser skips
// the test instead of failing it.
const char* const kChromium = "/usr/bin/chromium";

/// Chromium on the page, reaching nothing but loopback, with a profile in `dir`.
ProcessResult chromium(const TempDir& dir, int port, const std::vector<std::string>& what) {
  // These switches are the same for each call, so both calls lay the page out 390 pixels wide and
  // share one profile folder. That sharing relies on the calls running one after the other.
  std::vector<std::string> args{"--headless",
                                "--no-sandbox",  // the tests may run as root, which the sandbox refuses
                                "--disable-gpu",
                                "--user-data-dir=" + (dir.path() / "profile").string(),
                                "--no-first-run",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-sync",
                                "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
                                "--window-size=390,1400"};
  // The caller's switches choose what the browser does with the page: print its DOM to stdout, or
  // write a picture to a file. The address goes last, after every switch.
  args.insert(args.end(), what.begin(), what.end());
  args.push_back("http://127.0.0.1:" + std::to_string(port) + "/");
  RunOptions o;
  o.env = {{"HOME", dir.path().string()}};
  return runProgram(kChromium, args, o);
}

// Three players each post one run, the board verifies them, and the page is then read twice: once
// as the DOM text, for names and order, and once as a picture, for size and content.
TEST(BoardPage, ShowsEachBoardsTopOnAPhoneWithNamesAsText) {
  if (!fs::exists(kChromium)) GTEST_SKIP() << "Chromium is not installed (chromium)";
  const auto& runs = sampleRuns().countryside;
  TempDir dir;
  BoardProcess board("sqlite:" + (dir.path() / "board.db").string());
  auto c = board.client();
  const char* names[] = {"%3Cb%3Ebold%3C%2Fb%3E%26amp%3B", "%D7%A9%D7%9C%D7%95%D7%9D%20Holly", "Ivy"};
  for (int i = 0; i < 3; ++i) {
    auto res =
        c->Post("/v1/runs", player(i + 1, names[i]), runs[static_cast<std::size_t>(i)], "application/octet-stream");
    // The result is tested before its status is read, because a request that got no answer leaves
    // nothing to read. 202 only means accepted; the verdict comes later.
    ASSERT_TRUE(res && res->status == 202) << (res ? res->body : "no answer");
  }
  // A run is looked up by the SHA-256 of the very bytes posted. The page must not be fetched
  // before all three are verified, or rows would be missing from it.
  for (int i = 0; i < 3; ++i) {
    auto s = settled(*c, board::sha256Hex(runs[static_cast<std::size_t>(i)]));
    ASSERT_EQ(s["status"], "verified") << s;
  }
  // The page's order is the API's; each name as the page's source must spell it.
  const std::map<std::string, std::string> source = {
      {"<b>bold</b>&amp;", "&lt;b&gt;bold&lt;/b&gt;&amp;amp;"}, {"שלום Holly", "שלום Holly"}, {"Ivy", "Ivy"}};
  // Taking the order from the API spares the test from knowing the scores. The size check guards
  // the indexing by rank below.
  auto top = nlohmann::json::parse(c->Get("/v1/boards/countryside/2")->body)["top"];
  ASSERT_EQ(top.size(), 3u) << top;

  ProcessResult dom = chromium(dir, board.port(), {"--dump-dom"});
  ASSERT_EQ(dom.status, 0) << dom.err;
  // The first name decodes to a bold tag followed by a literal ampersand entity, so an unescaped
  // name would put a real tag here.
  EXPECT_EQ(dom.out.find("<b>"), std::string::npos) << "a name's markup became the page's:\n" << dom.out;
  EXPECT_NE(dom.out.find("name=\"viewport\" content=\"width=device-width"), std::string::npos);
  const std::string section = "countryside, speed level 2</h2>";
  std::size_t at = dom.out.find(section);
  ASSERT_NE(at, std::string::npos) << dom.out;
  // Each search starts where the previous row was found, beginning at the board's heading, so a
  // row placed too early is not found. After a miss the position stays, and the remaining ranks
  // are still checked.
  for (int rank = 1; rank <= 3; ++rank) {
    const auto& entry = top[static_cast<std::size_t>(rank - 1)];
    // The score is cut to its whole part, so 1234.9 is looked for as 1234. A name that is not in
    // the map makes at() throw.
    const std::string row = "<td class=\"n\">" + std::to_string(rank) + "</td><td class=\"name\">" +
                            source.at(entry["name"]) + "</td><td class=\"n\">" +
                            std::to_string(static_cast<long long>(entry["score"].get<double>())) + "</td>";
    std::size_t found = dom.out.find(row, at);
    EXPECT_NE(found, std::string::npos) << "place " << rank << " in order: " << row << "\n" << dom.out;
    if (found != std::string::npos) at = found;
  }
  EXPECT_NE(dom.out.find("city, speed level 1</h2><p class=\"none\">No verified runs yet."), std::string::npos);

  const fs::path png = dir.path() / "page.png";
  ProcessResult shot = chromium(dir, board.port(), {"--screenshot=" + png.string()});
  ASSERT_EQ(shot.status, 0) << shot.err;
  // A PNG opens with 8 signature bytes, then a 4-byte length and the 4-byte IHDR tag, so the width
  // sits in bytes 16 to 19 and 24 bytes are enough.
  std::ifstream in(png, std::ios::binary);
  std::string head(24, '\0');
  in.read(head.data(), 24);
  ASSERT_EQ(head.substr(1, 3), "PNG");
  // Going through unsigned char matters where char is signed: byte 134 would otherwise become -122
  // and its sign bits would spoil the combined width.
  const auto byte = [&](int i) {
    return static_cast<unsigned>(static_cast<unsigned char>(head[static_cast<std::size_t>(i)]));
  };
  // The width is stored with the high byte first: 0, 0, 1, 134 gives 256 + 134 = 390.
  EXPECT_EQ(byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19), 390u) << "a phone's width";
  EXPECT_GT(fs::file_size(png), 10000u) << "a page with something on it";
}

}  // namespace
}  // namespace lumora::test
