// The real tracks' screens in a window, drawn off screen: a track change fades the new track in
// from black.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "GameWindow.h"

namespace lumora::test {
namespace {

constexpr const char* kTracks[] = {"LumoraScene", "LumoraScene2"};

TEST(Screens, ATrackChangeFadesTheNewTrackInFromBlack) {
  struct Case {
    const char* from;
    const char* choice;
    const char* to;
  };
  for (const Case& c : {Case{"LumoraScene", "Map2", "LumoraScene2"}, Case{"LumoraScene2", "Map1", "LumoraScene"}}) {
    SCOPED_TRACE(c.from);
    // Low graphics: the fade is the same, and the frames come quicker.
    GameWindow g(c.from, {{"SecondMapUnlocked", 1}, {"isHighSave", 1}});
    g.click("OpenMaps");
    g.click(c.choice);
    std::vector<double> light;
    g.onFrame = [&](const Image& img) { light.push_back(brightness(img)); };
    g.click("Confirm");
    g.frames(90);  // the load 0.3 s after the press, the fade-in 1 s after it, and a little more
    g.onFrame = nullptr;
    ASSERT_EQ(g.w.world->sceneName(), c.to);

    auto darkest = std::min_element(light.begin(), light.end());
    double covered = *darkest, clear = light.back();
    ASSERT_GT(clear - covered, 40) << "the screen was covered, and is clear again";
    // From covered to clear the picture brightens frame by frame, never by more than a quarter of
    // the way at once, and it takes a good part of the fade's quarter second.
    int between = 0;
    for (auto f = darkest + 1; f != light.end(); ++f) {
      EXPECT_LT(*f - *(f - 1), (clear - covered) / 4) << "frame " << (f - light.begin());
      between += *f > covered + (clear - covered) * 0.1 && *f < clear - (clear - covered) * 0.1;
    }
    EXPECT_GE(between, 8) << "frames part way between covered and clear";
  }
}

}  // namespace
}  // namespace lumora::test
