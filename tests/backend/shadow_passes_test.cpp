// The sun's shadow passes on a real GL context (drawn off screen): a frame shades what stands
// still again under moving shadows only when there are moving shadows to shade it with. A
// frame without shadows (low graphics, where the full map is never made) has none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "backend/RenderShaders.h"
#include "backend/ShadowPasses.h"
#include "backend/Window.h"
#include "engine/display/Display.h"

namespace lumora::rendering {
namespace {

TEST(ShadowPasses, OnlyAMapWithMovingShadowsHasThem) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Display display;
  std::ostringstream log;
  Window window(display, "shadow passes test", log);
  Programs programs;
  ShadowPasses shadows(programs, log);
  EXPECT_FALSE(shadows.hasMovingShadows(0)) << "no shadows, and no map made yet";

  // A box in front of the camera, at high quality: the map is made and fitted to it.
  Frame f;
  f.quality = kHighQuality;
  f.eye = {0, 5, -10};
  f.axes = lookAlong(Vec3{0, -5, 10});
  f.boxes = {PlacedBox{{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  shadows.useFor(false);
  shadows.fitSun(f);
  ASSERT_TRUE(f.sun);
  EXPECT_FALSE(shadows.hasMovingShadows(0)) << "no shadows in a frame, a map made";
  EXPECT_FALSE(shadows.hasMovingShadows(shadows.drawMoving(f, {false}, false))) << "nothing moving: the still map";
}

}  // namespace
}  // namespace lumora::rendering
