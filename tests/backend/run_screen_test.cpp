// The run's screen in a window, at 1280 x 720 and 1024 x 768, compared picture with picture: the
// start prompt, the menu dimmed through a run, a "+100" over a smashed snowman, the card after
// the crash, and the score's plate, which keeps its words readable over the brightest scenery.
// Each moment is also written to run-screen-*.png in the test's folder, to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GameWindow.h"
#include "backend/Screenshot.h"
#include "core/SpeedSettings.h"
#include "engine/input/Input.h"
#include "engine/ui/Widgets.h"
#include "track/snowman.h"

namespace lumora::test {
namespace {

constexpr std::pair<int, int> kSizes[] = {{1280, 720}, {1024, 768}};

std::string sizeName(std::pair<int, int> size) {
  return std::to_string(size.first) + "x" + std::to_string(size.second);
}

/// How many pixels `name` changes on the screen: the moment drawn with it shown and with it hidden.
int ink(GameWindow& g, const std::string& name, const UiBox& where) {
  GameObject& o = g.w.object(name);
  Image with = g.redraw();
  o.setActive(false);
  Image without = g.redraw();
  o.setActive(true);
  return pixelsChangedIn(with, without, where);
}

UiBox whole(const GameWindow& g) { return {0, 0, static_cast<float>(g.width()), static_cast<float>(g.height()), 1}; }

void keep(GameWindow& g, const std::string& moment, std::pair<int, int> size) {
  writePng("run-screen-" + moment + "-" + sizeName(size) + ".png", g.redraw());
}

// One size a test: each plays a whole run in the window.
class RunInAWindow : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(RunInAWindow, PromptDimmedMenuPointsAndCardAreOnTheScreen) {
  const auto size = GetParam();
  GameWindow g("LumoraScene", {{"isHighSave", 1}}, size);
  for (int i = 0; i < 200 && !g.w.find("auto(Clone)"); ++i) g.frames(1);
  g.frames(1);
  ASSERT_TRUE(g.w.object("StartPrompt").shown());
  EXPECT_GT(ink(g, "StartPrompt", g.box(g.w.object("StartPrompt"))), 1500) << "the prompt";
  keep(g, "ready", size);
  const Image ready = g.redraw();

  g.w.input.pressKey(Key::Space);
  g.frames(40);
  ASSERT_TRUE(g.w.component<SpeedSettings>("SpeedNumber").playing);
  const Image running = g.redraw();
  for (const char* control : {"Play", "SpeedUp", "OpenShop"}) {
    UiBox b = g.box(g.w.object(control));
    EXPECT_GT(pixelsChangedIn(ready, running, b), b.width * b.height / 3) << control << " dims clearly";
  }

  // A snowman smashed where it stands: its effect brings the rising points.
  for (int i = 0; i < 200 && !g.w.find("lumiukko"); ++i) g.frames(1);
  ASSERT_TRUE(g.w.find("lumiukko"));
  GameObject& smashed = g.w.object("lumiukko");
  g.w.world->instantiate(smashed.get<snowman>()->splatEffect, smashed.transform().position(), Quat::identity());
  g.frames(12);
  EXPECT_GT(ink(g, "Points", whole(g)), 400) << "the +100";
  keep(g, "points", size);

  g.w.input.setAxisTarget("Horizontal", 1);  // off the road, for a quick crash
  for (int i = 0; i < 60 * 40 && !g.w.object("ResultCard").shown(); ++i) g.frames(1);
  ASSERT_TRUE(g.w.object("ResultCard").shown());
  g.frames(30);  // the menu back at full strength
  const UiBox card = g.box(g.w.object("ResultCard"));
  EXPECT_GT(ink(g, "ResultCard", card), card.width * card.height / 4) << "the card";
  keep(g, "card", size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RunInAWindow, ::testing::ValuesIn(kSizes),
                         [](const auto& param) { return sizeName(param.param); });

TEST(RunScreenInAWindow, TheMenusMarkTheCarInUseAndHowTheCityOpens) {
  for (auto size : kSizes) {
    SCOPED_TRACE(sizeName(size));
    GameWindow g("LumoraScene", {{"isHighSave", 1}}, size);
    g.click("OpenShop");
    const UiBox firstCar = g.box(g.w.object("Car1"));
    const UiBox badge = g.box(g.w.object("InUse"));
    EXPECT_GT(badge.top, firstCar.top);
    EXPECT_LT(badge.top + badge.height, firstCar.top + firstCar.height) << "the badge sits on the car in use";
    EXPECT_GT(ink(g, "InUse", badge), badge.width * badge.height / 2);
    keep(g, "shop", size);
    g.click("Close");
    g.click("OpenMaps");
    EXPECT_GT(ink(g, "LockHint", g.box(g.w.object("LockHint"))), 300) << "the City's lock says how it opens";
    keep(g, "tracks", size);
    g.click("Close");
    g.click("OpenSettings");
    keep(g, "settings", size);
  }
}

/// Relative luminance of an sRGB colour, channels 0..1.
double luminance(double r, double g, double b) {
  auto lin = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

TEST(RunScreenInAWindow, TheScoreAndTheSpeedLevelReadAtFourAndAHalfToOneOverEveryTrack) {
  // Each plate and the words on it. The speed buttons stand on their plate too: the words are
  // measured against what lies under their own boxes only.
  struct Plate {
    const char* plate;
    std::vector<const char*> words;
  };
  const Plate plates[] = {{"ScorePlate", {"ScoreLabel", "RecordLabel"}},
                          {"SpeedPlate", {"SpeedLabel", "SpeedCaption"}}};
  for (const char* track : {"LumoraScene", "LumoraScene2"}) {
    for (auto size : kSizes) {
      GameWindow g(track, {}, size);
      for (const Plate& p : plates) {
        SCOPED_TRACE(std::string(track) + " " + sizeName(size) + " " + p.plate);
        double darkestWords = 1;
        for (const char* name : p.words) {
          Text& label = g.w.component<Text>(name);
          darkestWords = std::min(darkestWords, luminance(label.color.x, label.color.y, label.color.z));
          label.text = " ";
        }
        // The plate alone: its brightest pixel under the words is the worst they meet.
        const Image plate = g.redraw();
        const UiBox b = g.box(g.w.object(p.plate));
        const int inset = static_cast<int>(10 * b.scale) + 1;  // clear of the rounded corners
        double brightest = 0;
        for (const char* name : p.words) {
          const UiBox w = g.box(g.w.object(name));
          const int x0 = static_cast<int>(std::max(b.left, w.left)) + inset;
          const int x1 = static_cast<int>(std::min(b.left + b.width, w.left + w.width)) - inset;
          const int y0 = static_cast<int>(std::max(b.top, w.top)) + inset;
          const int y1 = static_cast<int>(std::min(b.top + b.height, w.top + w.height)) - inset;
          ASSERT_TRUE(x0 < x1 && y0 < y1) << name << " stands off its plate";
          for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
              const std::uint8_t* px = &plate.rgb[(static_cast<std::size_t>(y) * plate.width + x) * 3];
              brightest = std::max(brightest, luminance(px[0] / 255.0, px[1] / 255.0, px[2] / 255.0));
            }
          }
        }
        EXPECT_GE((darkestWords + 0.05) / (brightest + 0.05), 4.5);
      }
    }
  }
}

TEST(RunScreenInAWindow, TheUnlockNoticesLeaveTheCardAndTheNewHighscoreClear) {
  for (const char* track : {"LumoraScene", "LumoraScene2"}) {
    for (auto size : kSizes) {
      SCOPED_TRACE(std::string(track) + " " + sizeName(size));
      GameWindow g(track, {{"howToSeen", 1}}, size);  // the first launch's how-to is put away
      // The fullest card after a run, and "New Highscore!" over it, as a record-setting run leaves them.
      g.w.object("ResultCard").setActive(true);
      for (const char* line : {"CardScore", "CardRecord", "CardBest", "CardCollected", "CardUnlock", "CardAgain"})
        g.w.component<Text>(line).text = "Wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww";
      g.w.component<Text>("Congrats").text = "New Highscore!\n12345";
      const Image without = g.redraw();
      for (const char* notice : {"CarNotice", "MapNotice"}) g.w.object(notice).setActive(true);
      const Image with = g.redraw();
      writePng(std::string("run-screen-card-notices-") + track + "-" + sizeName(size) + ".png", with);
      for (const char* name : {"ResultCard", "Congrats"})
        EXPECT_EQ(pixelsChangedIn(without, with, g.box(g.w.object(name))), 0) << "a notice covers " << name;
      for (const char* notice : {"CarNotice", "MapNotice"}) {
        const UiBox b = g.box(g.w.object(notice));
        EXPECT_GT(pixelsChangedIn(without, with, b), b.width * b.height / 20) << notice << " does not show";
      }
    }
  }
}

TEST(RunScreenInAWindow, ALongScoreStaysOnOneLine) {
  GameWindow g("LumoraScene", {}, {1024, 768});
  Text& score = g.w.component<Text>("ScoreLabel");
  score.text = "Score 1234567";
  const Image image = g.redraw();
  writePng("run-screen-long-score.png", image);
  // Nothing of the words spills below the label's box onto the record's line.
  UiBox b = g.box(g.w.object("ScoreLabel"));
  UiBox below{b.left, b.top + b.height, b.width, b.height * 0.35f, b.scale};
  score.text = " ";
  EXPECT_LT(pixelsChangedIn(image, g.redraw(), below), 20);
}

}  // namespace
}  // namespace lumora::test
