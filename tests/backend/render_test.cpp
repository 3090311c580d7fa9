// The renderer's high-quality passes and its model pictures, drawn off screen (Mesa's software
// renderer): the sun's shadow under a floating cube at quality 3 (none at 0, and the lit ground
// unchanged) and following the cube when it moves, a glowing model keeping its colour in
// darkness and fog (with a halo at quality 3), models named only in templates loaded before the
// first frame, and the pictures the UI shows of single models. Pixels are checked loosely.
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "backend/Renderer.h"
#include "backend/Window.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"
#include "program/Cli.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

const std::string kAssets = std::string(LUMORA_TEST_ASSETS_WINDOW);

/// Lets a script turn the quality down and move the cube along x; holds a template the scene
/// never spawns.
class RenderTestControl : public Component {
 public:
  TemplateRef spawns;
  void lowQuality() { world().display().setQualityLevel(0); }
  void moveCube(float x) {
    if (GameObject* cube = world().find("Cube").get()) cube->transform().setPosition({x, 2, 0});
  }
  static void describe(TypeBuilder<RenderTestControl>& t) {
    t.field("spawns", &RenderTestControl::spawns)
        .operation("lowQuality", &RenderTestControl::lowQuality)
        .operation("moveCube", &RenderTestControl::moveCube);
  }
};

struct Rgb {
  int r, g, b;
  int grey() const { return (r + g + b) / 3; }
};

class Render : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

  /// A screenshot of `scene` after a few frames, at quality 3 or turned down to 0 by the script,
  /// which may do more.
  int run(const std::string& scene, int quality, const std::string& script = "") {
    std::filesystem::path input = dir.path() / "input.txt";
    std::ofstream(input) << (quality == 0 ? "0 call RenderTestControl.lowQuality\n" : "") << script;
    std::filesystem::remove(shot());
    std::ostringstream out, errs;
    int status = runCommandLine({"--screenshot", shot().string(), "--seconds", "0.2", "--scene", scene, "--input",
                                 input.string(), "--assets", kAssets, "--data-dir", (dir.path() / "data").string()},
                                out, errs, [](Registry& r) { r.add<RenderTestControl>("RenderTestControl"); });
    err = errs.str();
    width = height = 0;
    rgb.clear();
    int channels = 0;
    if (unsigned char* data = stbi_load(shot().c_str(), &width, &height, &channels, 3)) {
      rgb.assign(data, data + static_cast<std::size_t>(width) * height * 3);
      stbi_image_free(data);
    }
    return status;
  }
  Rgb at(int x, int y) const {
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
  std::filesystem::path shot() const { return dir.path() / "shot.png"; }

  TempDir dir;
  std::string err;
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

TEST_F(Render, TheSunsShadowFallsOnTheGroundOnlyAtHighQuality) {
  // The camera looks down at the ground's middle, straight under the floating cube; the sun
  // shines straight down. Around the shadow the ground is lit the same at both qualities:
  // no acne.
  const std::pair<int, int> kUnder{640, 360};
  const std::pair<int, int> kLit[] = {{200, 360}, {1080, 360}, {640, 650}, {300, 600}};
  ASSERT_EQ(run("r_Shadow", 3), 0) << err;
  ASSERT_EQ(width, 1280);
  Rgb shadowed = at(kUnder.first, kUnder.second);
  std::vector<Rgb> litHigh;
  for (auto [x, y] : kLit) litHigh.push_back(at(x, y));

  ASSERT_EQ(run("r_Shadow", 0), 0) << err;
  Rgb plain = at(kUnder.first, kUnder.second);
  EXPECT_GT(plain.grey(), 200) << "without shadows the ground under the cube is lit";
  EXPECT_LT(shadowed.grey(), plain.grey() / 2) << "at quality 3 it lies in the cube's shadow";
  for (std::size_t i = 0; i < std::size(kLit); ++i) {
    Rgb low = at(kLit[i].first, kLit[i].second);
    EXPECT_GT(low.grey(), 200);
    EXPECT_NEAR(litHigh[i].grey(), low.grey(), 6) << "lit ground at " << kLit[i].first << "," << kLit[i].second;
  }
}

TEST_F(Render, TheShadowFollowsAMovingCaster) {
  // Drawn standing still first, then moved twice: the map keeps what stands still and draws the
  // cube again over it, leaving no shadow behind. Ground 3 units left and right of the middle
  // shows 220 pixels off the centre.
  ASSERT_EQ(run("r_Shadow", 3, "0.1 call RenderTestControl.moveCube -3\n0.15 call RenderTestControl.moveCube 3\n"), 0)
      << err;
  EXPECT_LT(at(640 + 220, 360).grey(), 100) << "under the cube where it stands now";
  EXPECT_GT(at(640, 360).grey(), 200) << "where it stood at first";
  EXPECT_GT(at(640 - 220, 360).grey(), 200) << "where it stood in between";
}

TEST_F(Render, AGlowingModelKeepsItsColourInDarknessAndFog) {
  // No light at all and fog that hides everything past a unit: the plain cube is fog, the
  // glowing one its own green. At quality 3 a soft green halo round each glowing model fades
  // into the black background: the lamp's (its left edge is near x = 345), larger than a point
  // may be, and a small bulb's above it (its top edge near y = 158), drawn as a point.
  for (int quality : {3, 0}) {
    ASSERT_EQ(run("r_Glow", quality), 0) << err;
    Rgb lamp = at(640 - 250, 360), plain = at(640 + 250, 360);
    EXPECT_GT(lamp.g, 210) << "quality " << quality;
    EXPECT_LT(lamp.r, 60) << "quality " << quality;
    EXPECT_LT(lamp.b, 80) << "quality " << quality;
    for (int c : {plain.r, plain.g, plain.b}) EXPECT_NEAR(c, 128, 8) << "quality " << quality << ": the fog's grey";
    Rgb near = at(320, 360), farther = at(270, 360), overBulb = at(640, 145);
    if (quality == 3) {
      EXPECT_GT(near.g, 50) << "the halo beside the lamp";
      EXPECT_GT(near.g, farther.g + 15) << "fading outward";
      EXPECT_GT(farther.g, 15) << "still there further out";
      EXPECT_GT(overBulb.g, 20) << "the bulb's halo";
    } else {
      EXPECT_LT(near.g, 5) << "no halo at quality 0";
      EXPECT_LT(overBulb.g, 5) << "no halo at quality 0";
    }
  }
}

TEST_F(Render, ModelsNamedOnlyInTemplatesAreLoadedBeforeTheFirstFrame) {
  // The scene never spawns its template, whose model file is bad: it is refused at the start.
  EXPECT_EQ(run("r_SpawnsBadModel", 3), 1) << "damaged game data is a runtime failure";
  EXPECT_NE(err.find("models/pyramid.json: part 2"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(shot()));
}

/// A texture's RGBA pixels, OpenGL's rows (bottom first).
std::vector<unsigned char> texturePixels(unsigned texture, int pixels) {
  std::vector<unsigned char> out(static_cast<std::size_t>(pixels) * pixels * 4);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

TEST(ModelPicture, FitsTheModelOnATransparentGroundWithStraightAlpha) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  TestWorld w;
  lumora::Window window(w.world->display(), "pictures");
  Renderer renderer(kAssets, w.log);

  // Called in the middle of someone else's frame: it must give the frame back as it was.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(3, 4, 50, 60);
  constexpr int kPixels = 96;
  unsigned picture = renderer.modelPicture("red_box", kPixels);
  GLint viewport[4] = {}, framebuffer = -1;
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  EXPECT_EQ(framebuffer, 0);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{3, 4, 50, 60}));
  ASSERT_NE(picture, 0u);
  EXPECT_EQ(renderer.modelPicture("red_box", kPixels), picture) << "made once per model and size";
  EXPECT_NE(renderer.modelPicture("red_box", 32), picture);

  std::vector<unsigned char> px = texturePixels(picture, kPixels);
  auto alpha = [&](int x, int y) { return px[(static_cast<std::size_t>(y) * kPixels + x) * 4 + 3]; };
  for (auto [x, y] : {std::pair{0, 0}, {kPixels - 1, 0}, {0, kPixels - 1}, {kPixels - 1, kPixels - 1}}) {
    EXPECT_EQ(alpha(x, y), 0) << "corner " << x << "," << y;
  }
  const unsigned char* centre = &px[(static_cast<std::size_t>(kPixels / 2) * kPixels + kPixels / 2) * 4];
  EXPECT_EQ(centre[3], 255);
  EXPECT_GT(centre[0], 120);
  EXPECT_LT(centre[1], 40);

  // Fitted with a margin: the model spans most of the picture and touches no edge. Edge pixels
  // keep the box's red at any coverage (straight alpha, not darkened by it).
  int left = kPixels, right = -1, bottom = kPixels, top = -1, thinRed = 0, thin = 0;
  for (int y = 0; y < kPixels; ++y) {
    for (int x = 0; x < kPixels; ++x) {
      int a = alpha(x, y);
      if (a == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      bottom = std::min(bottom, y);
      top = std::max(top, y);
      if (a < 200) {
        ++thin;
        thinRed += px[(static_cast<std::size_t>(y) * kPixels + x) * 4] > 120;
      }
    }
  }
  EXPECT_GT(std::max(right - left, top - bottom), kPixels * 7 / 10);
  EXPECT_GT(std::min({left, bottom, kPixels - 1 - right, kPixels - 1 - top}), 0) << "a margin all round";
  EXPECT_GT(thin, 0) << "edges are smoothed";
  EXPECT_EQ(thinRed, thin) << "edge pixels keep their colour";

  EXPECT_THROW(renderer.modelPicture("pyramid", kPixels), LoadError);
  EXPECT_THROW(renderer.modelPicture("no_such_model", kPixels), LoadError);
}

}  // namespace
}  // namespace lumora::test
