// Where a UiRect puts its box: anchors stick to the screen's edges, offsets and sizes scale with
// the smaller of the two ratios to the 1920 × 1080 reference, and y turns from bottom-up to the
// painter's top-down.
#include <gtest/gtest.h>

#include "engine/ui/UiRect.h"

namespace lumora::test {
namespace {

TEST(UiRect, PlacesItsBoxFromAnchorOffsetAndSize) {
  struct Case {
    const char* what;
    int width, height;
    Vec3 anchor, offset, size;
    UiBox expected;
  };
  const Case cases[] = {
      {"the reference screen, centred", 1920, 1080, {0.5f, 0.5f, 0}, {0, 0, 0}, {200, 100, 0}, {860, 490, 200, 100, 1}},
      {"bottom-left anchor: up is smaller top",
       1920,
       1080,
       {0, 0, 0},
       {150, 100, 0},
       {300, 200, 0},
       {0, 880, 300, 200, 1}},
      {"two thirds of the reference",
       1280,
       720,
       {0, 0, 0},
       {300, 150, 0},
       {300, 150, 0},
       {100, 570, 200, 100, 2.0f / 3}},
      {"a wide screen scales by its height; the right edge holds",
       3840,
       1080,
       {1, 1, 0},
       {-100, -50, 0},
       {200, 100, 0},
       {3640, 0, 200, 100, 1}},
      {"a tall screen scales by its width",
       960,
       1080,
       {0.5f, 0, 0},
       {0, 100, 0},
       {200, 100, 0},
       {430, 1005, 100, 50, 0.5f}},
  };
  for (const Case& c : cases) {
    UiRect r;
    r.anchor = c.anchor;
    r.offset = c.offset;
    r.size = c.size;
    UiBox b = r.place(c.width, c.height);
    EXPECT_FLOAT_EQ(b.left, c.expected.left) << c.what;
    EXPECT_FLOAT_EQ(b.top, c.expected.top) << c.what;
    EXPECT_FLOAT_EQ(b.width, c.expected.width) << c.what;
    EXPECT_FLOAT_EQ(b.height, c.expected.height) << c.what;
    EXPECT_FLOAT_EQ(b.scale, c.expected.scale) << c.what;
  }
}

}  // namespace
}  // namespace lumora::test
