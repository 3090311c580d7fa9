// The real tracks' screens in a window, drawn off screen: the game's notices and messages stand
// above whichever menu screen is open, and a track change fades the new track in from black.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "GameWindow.h"
#include "engine/ui/Widgets.h"

namespace lumora::test {
namespace {

constexpr const char* kTracks[] = {"LumoraScene", "LumoraScene2"};

/// Whether `notice` changes the picture where it stands: the moment drawn with it shown, and
/// again with it hidden.
int noticeInk(GameWindow& g, const std::string& notice) {
  GameObject& o = g.w.object(notice);
  o.setActive(true);
  Image with = g.redraw();
  o.setActive(false);
  Image without = g.redraw();
  return pixelsChangedIn(with, without, g.box(o));
}

TEST(Screens, EachLineOfALabelIsCentredOnItsOwn) {
  // The record's congratulation is two lines, the second much shorter than the first: each is
  // centred in the label's box, the second not left under the first's start.
  GameWindow g("LumoraScene", {{"isHighSave", 1}});
  GameObject& o = g.w.object("Congrats");
  g.w.component<Text>("Congrats").text = "New Highscore!\n5";
  o.setActive(true);
  Image with = g.redraw();
  o.setActive(false);
  Image without = g.redraw();
  UiBox b = g.box(o);
  // The changed pixels, as the two lines they stand in: above and below their middle row.
  std::vector<std::pair<int, int>> ink;
  for (int y = std::max(0, static_cast<int>(b.top)); y < std::min(with.height, static_cast<int>(b.top + b.height));
       ++y) {
    for (int x = std::max(0, static_cast<int>(b.left)); x < std::min(with.width, static_cast<int>(b.left + b.width));
         ++x) {
      if (pixelsChangedIn(with, without, {static_cast<float>(x), static_cast<float>(y), 1, 1}) > 0)
        ink.push_back({x, y});
    }
  }
  ASSERT_GT(ink.size(), 100u) << "the label is drawn";
  auto [low, high] = std::minmax_element(ink.begin(), ink.end(), [](auto& p, auto& q) { return p.second < q.second; });
  const int middle = (low->second + high->second) / 2;
  double sum[2] = {0, 0}, count[2] = {0, 0};
  for (auto [x, y] : ink) {
    sum[y > middle] += x;
    ++count[y > middle];
  }
  const double centre = b.left + b.width / 2;
  for (int line : {0, 1}) {
    ASSERT_GT(count[line], 0) << "line " << line + 1;
    EXPECT_NEAR(sum[line] / count[line], centre, 12) << "the middle of line " << line + 1;
  }
}

TEST(Screens, NoticesAndMessagesStandAboveEveryOpenScreen) {
  constexpr const char* kErased = "Savedata deleted! Game will reload soon.";
  for (const char* track : kTracks) {
    SCOPED_TRACE(track);
    // Low graphics: notices are painted the same, and the frames come quicker.
    GameWindow g(track, {{"isHighSave", 1}});
    Text& erased = g.w.component<Text>("ResetText");
    // Every notice over the screen open now, shown as the game shows them.
    auto everyNoticeOver = [&](const char* screen) {
      erased.text = kErased;
      for (const char* notice : {"CarNotice", "MapNotice", "GiftNotice", "ResetText"}) {
        EXPECT_GT(noticeInk(g, notice), 400) << notice << " over " << screen;
      }
      erased.text = " ";
    };
    // Each screen as the player opens it, and the two messages its own buttons bring up.
    g.click("OpenShop");
    everyNoticeOver("the shop");
    g.click("Close");
    g.click("OpenMaps");
    everyNoticeOver("the track menu");
    g.click("Close");
    g.click("OpenSettings");
    everyNoticeOver("the settings");
    g.click("CreditsButton");
    everyNoticeOver("the credits");
    g.click("ClosedGift");
    ASSERT_TRUE(g.w.object("GiftNotice").shown());
    EXPECT_GT(noticeInk(g, "GiftNotice"), 400) << "the gift notice where the gift was pressed";
    g.click("Back");
    g.click("ResolutionsButton");
    everyNoticeOver("the resolutions");
    g.click("Back");
    g.click("Savedata");
    everyNoticeOver("the erase question");
    g.click("Yes");
    ASSERT_EQ(erased.text, kErased);
    EXPECT_GT(noticeInk(g, "ResetText"), 400) << "the erase message over the settings";
  }
}

// A new scene fades in from black, whether a track change or the reload after an erase brings it.
TEST(Screens, ANewSceneFadesInFromBlack) {
  struct Case {
    const char* from;
    std::vector<const char*> clicks;  // the last one brings the new scene
    int frames;                       // from the last click to a little after the fade-in
    const char* to;
  };
  // The load 0.3 s after the press, the fade-in 1 s after it; the reload 5 s after the erase.
  for (const Case& c : {Case{"LumoraScene", {"OpenMaps", "Map2", "Confirm"}, 85, "LumoraScene2"},
                        Case{"LumoraScene2", {"OpenMaps", "Map1", "Confirm"}, 85, "LumoraScene"},
                        Case{"LumoraScene2", {"OpenSettings", "Savedata", "Yes"}, 6 * 60 + 25, "LumoraScene"}}) {
    SCOPED_TRACE(std::string(c.from) + " " + c.clicks.back());
    // Low graphics in a small window: the fade is the same, and the frames come quicker.
    GameWindow g(c.from, {{"SecondMapUnlocked", 1}, {"isHighSave", 1}}, {640, 360});
    for (std::size_t i = 0; i + 1 < c.clicks.size(); ++i) g.click(c.clicks[i]);
    std::vector<double> light;
    g.onFrame = [&](const Image& img) { light.push_back(brightness(img)); };
    g.click(c.clicks.back());
    g.frames(c.frames);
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

TEST(Screens, TheCreditsStandExactlyWhereTheSettingsScreenDoes) {
  for (const char* track : {"LumoraScene", "LumoraScene2"}) {
    SCOPED_TRACE(track);
    GameWindow g(track, {}, {1024, 768});
    g.click("OpenSettings");
    const UiBox settings = g.box(g.w.object("SettingsScreen"));
    g.click("CreditsButton");
    const UiBox credits = g.box(g.w.object("Credits"));
    EXPECT_EQ(credits.left, settings.left);
    EXPECT_EQ(credits.top, settings.top);
    EXPECT_EQ(credits.width, settings.width);
    EXPECT_EQ(credits.height, settings.height);
  }
}

}  // namespace
}  // namespace lumora::test
