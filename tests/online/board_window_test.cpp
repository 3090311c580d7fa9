// The board in a real window (offscreen, Mesa's software renderer), against the real lumora-board
// on loopback: a newcomer opts in through the settings, plays, and sees the rank on the card;
// then opens the board screen and races the best run listed there.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <fstream>

#include "online/BoardFiles.h"
#include "support/BoardServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

/// Plays `script` for `seconds` in a 1280 x 720 window with the autopilot, keeping the last frame.
test::ProcessResult playInAWindow(const fs::path& data, const fs::path& shot, const std::string& script,
                                  const std::string& board, int seconds) {
  fs::path input = data.parent_path() / (shot.stem().string() + ".txt");
  std::ofstream(input) << script;
  test::RunOptions o;
  o.env = {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
  return test::runLumora({"--screenshot", shot.string(), "--window", "1280x720", "--seconds", std::to_string(seconds),
                          "--input", input.string(), "--data-dir", data.string(), "--board", board, "--autopilot",
                          "--reaction", "0.9", "--seed", "1"},
                         o);
}

/// Pixels of the card's gold in the band of its board line at 1280 x 720: the card's line under
/// the unlock, 228 reference pixels below the screen's middle (tools/make_scenes.py's CARD and
/// CardBoard), which is 512 of 720 from the top.
int goldInTheBoardLine(const fs::path& shot) {
  int width = 0, height = 0, channels = 0;
  unsigned char* data = stbi_load(shot.c_str(), &width, &height, &channels, 3);
  if (!data) return -1;
  int gold = 0;
  for (int y = 500; y < 525 && y < height; ++y) {
    for (int x = 380; x < 900 && x < width; ++x) {
      const unsigned char* p = data + (y * width + x) * 3;
      gold += p[0] > 200 && p[1] > 160 && p[2] < 130;
    }
  }
  stbi_image_free(data);
  return gold;
}

TEST(BoardWindow, ANewcomerOptsInPlaysSeesTheRankAndRacesTheBest) {
  test::Backend db("sqlite");
  test::BoardProcess board(db.url());
  const std::string address = "http://127.0.0.1:" + std::to_string(board.port());
  TempDir dir;
  const fs::path data = dir.path() / "data";

  // Opting in: the settings' switch, the suggested name kept, the address --board set; then a run.
  // The autopilot's run ends before 26 s of game time (the last session's card shows then); the
  // game then asks for the rank in wall time, a second after sending at most, while a window
  // test plays as fast as it draws. 60 s leave the card up for some seconds of wall time even
  // on a fast machine, where 32 s left it a second or less.
  test::ProcessResult r = playInAWindow(data, dir.path() / "card.png",
                                        "0.5 click OpenSettings\n1 click BoardSwitch\n1.5 click OK\n"
                                        "2 click SettingsBackButton\n3 key Space\n",
                                        address, 60);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find(*BoardFiles(data).key()), std::string::npos) << "the key is never said";
  std::vector<BoardRunRecord> runs = BoardFiles(data).runs();
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].status, BoardRunRecord::Status::Verified);
  EXPECT_EQ(runs[0].weekRank, 1);
  EXPECT_GT(goldInTheBoardLine(dir.path() / "card.png"), 100) << "the card shows the rank";

  // The board screen from the main screen, and "Race this run" on its first row.
  r = playInAWindow(data, dir.path() / "board.png", "0.5 click OpenBoard\n3 click Race\n", address, 8);
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream raced(data / "runs" / "raced" / "LumoraScene-2.run", std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(raced), {}};
  EXPECT_EQ(sha256Hex(bytes), runs[0].id) << "the best run listed, checked, is the ghost now";

  // Without opting in, the card has no board line.
  TempDir other;
  r = playInAWindow(other.path() / "data", other.path() / "card.png", "3 key Space\n", address, 26);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(goldInTheBoardLine(other.path() / "card.png"), 0);
  EXPECT_FALSE(BoardFiles(other.path() / "data").key());
}

}  // namespace
}  // namespace lumora
