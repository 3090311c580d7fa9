// Both real tracks drawn in a window, off screen, at high and at low graphics: a picture with
// something in it (not one flat colour), and the two levels look different (shadows, snow and
// halos come only with high graphics).
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <sstream>

#include "app/Cli.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

std::vector<unsigned char> shoot(const TempDir& dir, const std::string& scene, bool low) {
  std::string data = (dir.path() / (scene + (low ? "-low" : "-high"))).string();
  std::ostringstream out, err;
  if (low) {
    EXPECT_EQ(runCommandLine({"store", "set", "isHighSave", "1", "--data-dir", data}, out, err), 0) << err.str();
  }
  std::filesystem::path shot = dir.path() / "shot.png";
  std::filesystem::remove(shot);
  EXPECT_EQ(runCommandLine({"--screenshot", shot.string(), "--seconds", "0.5", "--scene", scene, "--data-dir", data},
                           out, err),
            0)
      << err.str();
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 3);
  std::vector<unsigned char> rgb;
  if (pixels) rgb.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 3);
  stbi_image_free(pixels);
  EXPECT_EQ(rgb.size(), 1280u * 720 * 3);
  return rgb;
}

TEST(TracksInAWindow, EachTrackIsDrawnAndHighGraphicsDifferFromLow) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  TempDir dir;
  for (const char* scene : {"LumoraScene", "LumoraScene2"}) {
    std::vector<unsigned char> high = shoot(dir, scene, false), low = shoot(dir, scene, true);
    ASSERT_EQ(high.size(), low.size());
    ASSERT_FALSE(high.empty());
    // Not blank: many distinct shades across the picture.
    std::vector<bool> seen(64 * 64 * 64, false);
    int shades = 0, differing = 0;
    for (std::size_t i = 0; i + 2 < high.size(); i += 3) {
      int key = (high[i] >> 2) * 4096 + (high[i + 1] >> 2) * 64 + (high[i + 2] >> 2);
      if (!seen[key]) seen[key] = true, ++shades;
      int d = std::abs(high[i] - low[i]) + std::abs(high[i + 1] - low[i + 1]) + std::abs(high[i + 2] - low[i + 2]);
      differing += d > 30;
    }
    EXPECT_GT(shades, 500) << scene << " has a scene in it";
    EXPECT_GT(differing, 1280 * 720 / 50) << scene << ": high and low graphics look different";
  }
}

}  // namespace
}  // namespace lumora::test
