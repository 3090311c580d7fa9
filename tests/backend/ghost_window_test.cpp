// The ghost car on screen, on both real tracks, in a window drawn off screen: a run of an autopilot
// that reacts late, and so goes wide and crashes some laps in, is kept; then the quicker autopilot
// drives with the recorder on, and just before the kept run's crash, where the two lines have
// parted, the ghost is drawn, see-through, where the car is not. Each picture is the world alone,
// drawn again at the same moment with the ghost or the car hidden, or with the ghost made solid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "GameWindow.h"
#include "engine/render/Model.h"
#include "program/Autopilot.h"
#include "program/Cli.h"
#include "replay/Ghost.h"
#include "replay/KeptRuns.h"
#include "replay/Recorder.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

/// Which pixels differ clearly (by more than 60 over the three channels) between two pictures.
std::vector<bool> differing(const Image& a, const Image& b) {
  std::vector<bool> d(a.rgb.size() / 3);
  for (std::size_t p = 0; p < d.size(); ++p) {
    int sum = 0;
    for (std::size_t c = 0; c < 3; ++c) sum += std::abs(a.rgb[p * 3 + c] - b.rgb[p * 3 + c]);
    d[p] = sum > 60;
  }
  return d;
}

/// Relative luminance (0..1) of a pixel's sRGB colour.
double luminanceAt(const Image& img, std::size_t p) {
  auto lin = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(img.rgb[p * 3] / 255.0) + 0.7152 * lin(img.rgb[p * 3 + 1] / 255.0) +
         0.0722 * lin(img.rgb[p * 3 + 2] / 255.0);
}

/// The mean luminance of the pixels of `img` that `where` marks.
double meanLuminance(const Image& img, const std::vector<bool>& where) {
  double sum = 0;
  int n = 0;
  for (std::size_t p = 0; p < where.size(); ++p) {
    if (!where[p]) continue;
    sum += luminanceAt(img, p);
    ++n;
  }
  return n ? sum / n : 0;
}

/// The mean of how far apart a pixel's channels lie (0 grey .. 1 a pure colour), over `where`.
double meanChroma(const Image& img, const std::vector<bool>& where) {
  double sum = 0;
  int n = 0;
  for (std::size_t p = 0; p < where.size(); ++p) {
    if (!where[p]) continue;
    const std::uint8_t* c = &img.rgb[p * 3];
    sum += (std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]})) / 255.0;
    ++n;
  }
  return n ? sum / n : 0;
}

GameObject* ghostIn(World& world) {
  for (GameObject* o : world.objects()) {
    if (o->unlisted() && o->name() == "ghost") return o;
  }
  return nullptr;
}

TEST(GhostWindow, OnEachTrackTheGhostIsDrawnSeeThroughWhereTheCarIsNot) {
  for (const char* scene : {"LumoraScene", "LumoraScene2"}) {
    SCOPED_TRACE(scene);
    TempDir dir;
    const fs::path data = dir.path() / "data", start = dir.path() / "start.txt";
    std::ofstream(start) << "1.5 key Space\n";
    std::ostringstream out, err;
    ASSERT_EQ(runCommandLine({"--headless", "--autopilot", "--reaction", "0.9", "--scene", scene, "--seed", "3",
                              "--seconds", "60", "--input", start.string(), "--data-dir", data.string()},
                             out, err),
              0)
        << err.str();
    std::ifstream keptRun(data / "runs" / (std::string(scene) + "-2.run"), std::ios::binary);
    ASSERT_TRUE(keptRun) << "the late autopilot crashes within the minute";
    const GhostRun keptGhost = readGhostRun(keptRun);
    const std::size_t steps = keptGhost.path.size() * keptGhost.every;

    GameWindow g(scene);
    KeptRuns kept(data);
    std::ostringstream log;
    Recorder recorder(*g.w.world, RunHeader{thisBuild(), 3, scene, {}, std::nullopt}, kept, log);
    g.renderer().setKeepStill(false);  // every picture drawn whole
    for (int i = 0; i < 200 && !g.w.find("auto(Clone)"); ++i) g.frames(1);
    g.w.input.pressKey(Key::Space);
    // Up to half a second before the kept run's crash, unseen (nothing is drawn on the way).
    g.w.world->setDrawHook(nullptr);
    Autopilot autopilot;
    const auto frames = static_cast<int>((static_cast<double>(steps) - 25) * Time::kFixedStepSeconds * 60);
    for (int i = 0; i < frames; ++i) {
      autopilot.steer(*g.w.world, g.w.world->time().now);
      g.frames(1);
      kept.waitForKeeps();  // the kept run is read for the ghost on the keeper's thread
    }
    GameObject* ghost = ghostIn(*g.w.world);
    GameObject* car = g.w.find("auto(Clone)").get();
    ASSERT_NE(ghost, nullptr) << "the kept run drives a ghost";
    ASSERT_NE(car, nullptr);

    const Image both = g.scene();
    ghost->setActive(false);
    const Image carAlone = g.scene();
    car->setActive(false);
    const Image neither = g.scene();
    ghost->setActive(true);
    const Image ghostAlone = g.scene();
    std::vector<float> opacities;
    for (Model* m : g.w.world->components<Model>()) {
      if (!m->gameObject().unlisted()) continue;
      opacities.push_back(m->opacity);
      m->opacity = 1;
    }
    const Image solid = g.scene();
    ASSERT_FALSE(opacities.empty());
    EXPECT_LT(opacities[0], 1) << "the ghost's models are see-through";

    std::vector<bool> ghostPixels = differing(ghostAlone, neither), carPixels = differing(carAlone, neither);
    std::vector<bool> bothShown = differing(both, carAlone), solidLook = differing(ghostAlone, solid);
    int drawn = 0, overCar = 0, seeThrough = 0, inTheFullPicture = 0;
    for (std::size_t p = 0; p < ghostPixels.size(); ++p) {
      if (!ghostPixels[p]) continue;
      ++drawn;
      overCar += carPixels[p];
      seeThrough += solidLook[p];
      inTheFullPicture += bothShown[p];
    }
    EXPECT_GT(drawn, 100) << "the ghost is on screen";
    EXPECT_LT(overCar, drawn / 5) << "mostly where the car is not";
    EXPECT_GT(seeThrough, drawn / 2) << "it does not look as a solid car does";
    EXPECT_GT(inTheFullPicture, drawn * 3 / 5) << "and it is there beside the car in the game's picture";
    // Told apart by lightness, not by hue alone: the ghost is pale and much lighter than the car,
    // whatever colour the car has.
    const double ghostLight = meanLuminance(ghostAlone, ghostPixels), carLight = meanLuminance(carAlone, carPixels);
    EXPECT_GT(ghostLight, carLight + 0.15) << "the ghost is not lighter than the car";
    EXPECT_LT(meanChroma(ghostAlone, ghostPixels), 0.15) << "the ghost is tinted, not pale";
  }
}

}  // namespace
}  // namespace lumora::test
