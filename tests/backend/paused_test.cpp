// "Paused" in a window on both tracks: it stands on a plate of its own, so whatever is open under
// it (the settings, the card after a run) neither shows through its words nor crosses them, and
// the Pause button on the screen pauses a game played with the pointer alone.
#include <gtest/gtest.h>

#include <string>

#include "GameWindow.h"
#include "engine/application/Application.h"

namespace lumora::test {
namespace {

class Paused : public ::testing::TestWithParam<const char*> {};

TEST_P(Paused, TheWordsStandOnAPlateThatHidesWhatIsUnder) {
  GameWindow g(GetParam(), {{"howToSeen", 1}});
  const float scale = UiRect::scaleFor(g.width(), g.height());
  // The plate, less its rounded corners.
  const float w = 900 * scale, h = 300 * scale, in = 20 * scale;
  const UiBox plate{(static_cast<float>(g.width()) - w) / 2 + in, (static_cast<float>(g.height()) - h) / 2 + in,
                    w - 2 * in, h - 2 * in, scale};
  Image mainScreen = g.redraw(true);
  g.click("OpenSettings");
  ASSERT_TRUE(g.w.object("SettingsScreen").shown());
  Image settings = g.redraw(true);
  EXPECT_GT(pixelsChangedIn(g.redraw(false), settings, plate), 1000) << "the settings' words lie under the plate";
  EXPECT_EQ(pixelsChangedIn(mainScreen, settings, plate), 0) << "and not one of their pixels shows through it";
}

TEST_P(Paused, ThePauseButtonAsksForAPause) {
  GameWindow g(GetParam(), {{"howToSeen", 1}});
  EXPECT_FALSE(g.w.world->application().takePauseRequest());
  g.click("PauseButton");
  EXPECT_TRUE(g.w.world->application().takePauseRequest()) << "the windowed loop pauses after the frame";
  EXPECT_FALSE(g.w.world->application().takePauseRequest()) << "once";
}

INSTANTIATE_TEST_SUITE_P(BothTracks, Paused, ::testing::Values("LumoraScene", "LumoraScene2"));

}  // namespace
}  // namespace lumora::test
