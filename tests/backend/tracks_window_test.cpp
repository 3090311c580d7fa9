// Both real tracks drawn in a window, off screen, at high and at low graphics: a picture with
// something in it (not one flat colour), and the two levels look different (shadows, snow and
// halos come only with high graphics). Windows of other shapes show all that a 16:9 one does.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <sstream>

#include "engine/render/Model.h"

#include "GameWindow.h"
#include "program/Cli.h"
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

// What stands still is drawn once into a kept image and the rest over it each frame; a frame
// drawn so must look as one that draws everything, on both tracks at both graphics levels, in a
// run (the car driving, the camera shaking).
TEST(TracksInAWindow, TheKeptStillWorldLooksAsDrawingEverything) {
  for (const char* scene : {"LumoraScene", "LumoraScene2"}) {
    for (bool low : {false, true}) {
      GameWindow g(scene, {{"isHighSave", low ? 1.0f : 0.0f}});
      // Without falling snow: near the eye it moves against the rest as the camera shakes, more
      // than the kept image's whole pixels can follow, and would hide what is looked for here.
      for (Fog* fog : g.w.world->components<Fog>()) fog->snow = false;
      auto compare = [&](const std::string& moment, bool shaking) {
        Image kept = g.redraw();
        g.renderer().setKeepStill(false);
        Image everything = g.redraw();
        g.renderer().setKeepStill(true);
        ASSERT_EQ(kept.rgb.size(), everything.rgb.size());
        auto difference = [&](std::size_t pixel) {
          int d = 0;
          for (std::size_t c = 0; c < 3; ++c) {
            d = std::max(d, std::abs(kept.rgb[pixel * 3 + c] - everything.rgb[pixel * 3 + c]));
          }
          return d;
        };
        double sum = 0;
        int far = 0;
        const std::size_t pixels = kept.rgb.size() / 3;
        for (std::size_t i = 0; i < pixels; ++i) {
          sum += difference(i);
          far += difference(i) > 48;
        }
        // The worst 16 × 16 block: a model left behind in the kept image, or missing from it.
        double worst = 0;
        for (int by = 0; by + 16 <= kept.height; by += 8) {
          for (int bx = 0; bx + 16 <= kept.width; bx += 8) {
            double block = 0;
            for (int y = by; y < by + 16; ++y) {
              for (int x = bx; x < bx + 16; ++x) block += difference(static_cast<std::size_t>(y) * kept.width + x);
            }
            worst = std::max(worst, block / (16 * 16));
          }
        }
        std::string what = std::string(scene) + (low ? " low, " : " high, ") + moment;
        // At high graphics the kept image's edges are multisampled and the frame drawn whole has
        // only the smoothing pass: the edges differ there. A shaking camera shows the kept image
        // moved by whole pixels: every edge may differ by one.
        const double n = static_cast<double>(pixels);
        EXPECT_LT(sum / n, low ? (shaking ? 2.0 : 0.5) : 5.0) << what << ": mean difference";
        EXPECT_LT(far / n, low ? (shaking ? 0.02 : 0.002) : 0.03) << what << ": share of pixels far apart";
        EXPECT_LT(worst, low ? 35 : 45) << what << ": the worst block's mean difference";
      };
      g.w.input.pressKey(Key::Space);
      g.frames(60);
      compare("the first second", false);
      // The car comes to the start and, standing, joins the kept image; then it drives off and
      // leaves it. Each time only that stretch of the image is drawn again.
      g.frames(110);
      compare("the car waiting at the start", false);
      g.w.input.pressKey(Key::Space);
      g.frames(90);
      compare("the car driving off", true);
    }
  }
}

// The window shows the frame as the renderer reads it back, the smoothing of what moves (high
// graphics on a software renderer, done as the frame is copied onto the window) included. The
// window's format may round a smoothed channel by a level otherwise than the frame's does.
TEST(TracksInAWindow, TheWindowShowsTheFrameAsTheRendererReadsItBack) {
  for (const char* scene : {"LumoraScene", "LumoraScene2"}) {
    GameWindow g(scene, {{"isHighSave", 0.0f}});
    g.w.input.pressKey(Key::Space);
    g.frames(170);
    g.w.input.pressKey(Key::Space);
    g.frames(30);  // the car driving off
    g.renderer().draw(*g.w.world, g.width(), g.height());
    const Image window = Ui::capture(g.width(), g.height());
    const Image frame = g.renderer().capture();
    ASSERT_EQ(window.rgb.size(), frame.rgb.size()) << scene;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < window.rgb.size(); ++i) differing += std::abs(window.rgb[i] - frame.rgb[i]) > 1;
    EXPECT_EQ(differing, 0u) << scene << ": channels more than a level apart";
  }
}

/// A part of a picture (pixels, top-left origin), seen as a grid of cells.
struct Region {
  double left, top, width, height;
};
constexpr int kColumns = 64, kRows = 36;

/// The mean colour of each cell of a 64 × 36 grid over `r`: the same view drawn at two sizes has
/// the same cells.
std::vector<double> cells(const Image& img, Region r) {
  std::vector<double> sum(kColumns * kRows * 3, 0);
  std::vector<int> count(kColumns * kRows, 0);
  for (int y = static_cast<int>(r.top); y < static_cast<int>(r.top + r.height); ++y) {
    for (int x = static_cast<int>(r.left); x < static_cast<int>(r.left + r.width); ++x) {
      int cx = static_cast<int>((x + 0.5 - r.left) / r.width * kColumns);
      int cy = static_cast<int>((y + 0.5 - r.top) / r.height * kRows);
      int cell = cy * kColumns + cx;
      const std::uint8_t* p = &img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3];
      for (int c = 0; c < 3; ++c) sum[cell * 3 + c] += p[c];
      ++count[cell];
    }
  }
  for (std::size_t i = 0; i < sum.size(); ++i) sum[i] /= std::max(count[i / 3], 1);
  return sum;
}

double meanDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) d += std::abs(a[i] - b[i]);
  return d / static_cast<double>(a.size());
}

TEST(TracksInAWindow, EveryShapeOfWindowShowsWhatASixteenByNineOneShows) {
  // A 4:3 window shows the 16:9 picture whole, with more ground above and below it; a 21:9 one
  // shows it whole with more at each side. Low graphics: no snow or shadows to tell them apart.
  struct Shape {
    int width, height;
    Region sixteenByNine;  // where the 16:9 picture lies in it
  };
  const Shape shapes[] = {{1024, 768, {0, 96, 1024, 576}}, {2560, 1080, {320, 0, 1920, 1080}}};
  for (const char* scene : {"LumoraScene", "LumoraScene2"}) {
    SCOPED_TRACE(scene);
    std::vector<double> reference;
    {
      GameWindow g(scene, {{"isHighSave", 1}}, {1280, 720});
      reference = cells(g.scene(), {0, 0, 1280, 720});
    }
    for (const Shape& s : shapes) {
      SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
      GameWindow g(scene, {{"isHighSave", 1}}, {s.width, s.height});
      Image shot = g.scene();
      ASSERT_EQ(shot.width, s.width);
      ASSERT_EQ(shot.height, s.height);
      EXPECT_LT(meanDifference(cells(shot, s.sixteenByNine), reference), 4.0);
    }
  }
}

}  // namespace
}  // namespace lumora::test
