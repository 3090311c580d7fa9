// The UI painted over the scene in a real window, drawn off screen: a button with its label at
// its place, clicked by the input script's pointer, a slider dragged, and the buttons that must
// not answer (not interactable, hidden), a drawn icon, the cross-fade over all of it, and what
// takes the pointer where an open menu, what lies under it and the notices over it meet.
// Screenshots are checked loosely: software rendering.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "GameWindow.h"
#include "backend/Renderer.h"
#include "backend/Ui.h"
#include "backend/Window.h"
#include "engine/anim/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "program/Cli.h"
#include "support/Spy.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

const std::string kAssets = std::string(LUMORA_TEST_ASSETS_WINDOW);

/// What the widgets of the test scene call: hides the red box in the middle of the frame (the
/// slider: once it is past the middle).
class UiTestControl : public Component {
 public:
  void hideBox() { gameObject().setActive(false); }
  /// Opens the menu panel (hidden in the scene, so not found by name).
  void openMenu() {
    for (GameObject* o : world().objects()) {
      if (o->name() == "Menu") o->setActive(true);
    }
  }
  void hideBoxPast(float value) {
    if (value > 0.5f) hideBox();
  }
  void fade(const char* trigger) {
    if (Animator* a = world().find("Crossfade").get<Animator>()) a->SetTrigger(trigger);
  }
  void fadeIn() { fade("Start"); }
  void fadeOut() { fade("End"); }
  static void describe(TypeBuilder<UiTestControl>& t) {
    t.operation("hideBox", &UiTestControl::hideBox)
        .operation("hideBoxPast", &UiTestControl::hideBoxPast)
        .operation("openMenu", &UiTestControl::openMenu)
        .operation("fadeIn", &UiTestControl::fadeIn)
        .operation("fadeOut", &UiTestControl::fadeOut);
  }
};

struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  std::array<int, 3> at(int x, int y) const {
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
  bool red(int x, int y) const {
    auto p = at(x, y);
    return p[0] > 120 && p[1] < 60 && p[2] < 60;
  }
  bool blue(int x, int y) const {
    auto p = at(x, y);
    return p[2] > 200 && p[0] < 40 && p[1] < 40;
  }
  bool green(int x, int y) const {
    auto p = at(x, y);
    return p[1] > 200 && p[0] < 40 && p[2] < 40;
  }
  bool gold(int x, int y) const {
    auto p = at(x, y);
    return p[0] > 200 && p[1] > 150 && p[2] < 60;
  }
  /// How many pixels of the box (top-left origin) are neither the background nor the box's fill:
  /// the label's strokes.
  int inkIn(int left, int top, int w, int h, std::array<int, 3> fill) const {
    int n = 0;
    for (int y = top; y < top + h; ++y) {
      for (int x = left; x < left + w; ++x) {
        auto p = at(x, y);
        if (std::abs(p[0] - fill[0]) + std::abs(p[1] - fill[1]) + std::abs(p[2] - fill[2]) > 90) ++n;
      }
    }
    return n;
  }
};

class Ui : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

  Shot shoot(const std::string& script) {
    std::filesystem::path shot = dir.path() / "shot.png", input = dir.path() / "input.txt";
    std::filesystem::remove(shot);
    std::ofstream(input) << script;
    std::ostringstream out, errs;
    int status = runCommandLine({"--screenshot", shot.string(), "--seconds", "0.6", "--scene", "UiButton", "--input",
                                 input.string(), "--assets", kAssets, "--data-dir", (dir.path() / "data").string()},
                                out, errs, [](Registry& r) { r.add<UiTestControl>("UiTestControl"); });
    EXPECT_EQ(status, 0) << errs.str();
    Shot s;
    int channels = 0;
    unsigned char* data = stbi_load(shot.c_str(), &s.width, &s.height, &channels, 3);
    if (data) {
      s.rgb.assign(data, data + static_cast<std::size_t>(s.width) * s.height * 3);
      stbi_image_free(data);
    }
    return s;
  }

  TempDir dir;
};

// 1280 × 720 shows the 1920 × 1080 layout at 2/3: the buttons are 267 × 133 pixels, centred 200
// pixels in from the bottom corners and 100 up (bottom-left origin, as the script counts).
constexpr int kButtonW = 267, kButtonH = 133;

TEST_F(Ui, ButtonsAreDrawnWithTheirLabelsAndHiddenOnesAreNot) {
  Shot s = shoot("");
  ASSERT_EQ(s.width, 1280);
  ASSERT_TRUE(s.red(640, 360)) << "the scene is drawn under the UI";
  for (int centreX : {200, 1080}) {
    int left = centreX - kButtonW / 2 + 10, top = 720 - 100 - kButtonH / 2 + 10;
    std::array<int, 3> fill = s.at(left, top);
    EXPECT_FALSE(s.blue(left, top)) << "a button's face covers the background at x " << centreX;
    EXPECT_GT(s.inkIn(left, top, kButtonW - 20, kButtonH - 20, fill), 200) << "its label is drawn at x " << centreX;
  }
  EXPECT_TRUE(s.blue(200, 100)) << "the hidden button is not drawn";
}

TEST_F(Ui, AClickOnTheButtonReachesTheGameButNotThroughLockedOrHiddenOnes) {
  // The locked button and the hidden one's place: nothing happens.
  Shot s = shoot(
      "0.1 pointer 1080 100\n0.15 button 0 down\n0.2 button 0 up\n"
      "0.25 pointer 200 620\n0.3 button 0 down\n0.35 button 0 up\n");
  EXPECT_TRUE(s.red(640, 360)) << "neither a locked nor a hidden button answers";

  // Down and up on the button: a click, and the box is gone.
  s = shoot("0.1 pointer 200 100\n0.2 button 0 down\n0.3 button 0 up\n");
  EXPECT_TRUE(s.blue(640, 360)) << "the click hid the box";

  // Down on the button, up elsewhere: no click.
  s = shoot("0.1 pointer 200 100\n0.2 button 0 down\n0.25 pointer 640 360\n0.3 button 0 up\n");
  EXPECT_TRUE(s.red(640, 360)) << "a press dragged off the button is no click";

  // Down and up before one frame: still a click.
  s = shoot("0.1 pointer 200 100\n0.2 button 0 down\n0.2 button 0 up\n");
  EXPECT_TRUE(s.blue(640, 360)) << "a quick click within one frame counts";
}

TEST_F(Ui, AnOpenMenuTakesThePointerAlone) {
  Shot s = shoot("0.05 call UiTestControl.openMenu\n0.1 pointer 200 100\n0.2 button 0 down\n0.3 button 0 up\n");
  EXPECT_TRUE(s.red(640, 360)) << "the button under an open menu does not answer";
  EXPECT_FALSE(s.blue(640, 40)) << "the menu's backdrop is drawn (near the top)";
}

TEST_F(Ui, DraggingTheSliderSetsItsValue) {
  // The slider spans x 340..940 at 653 up; its bindings hide the box past the middle.
  Shot s = shoot("0.1 pointer 400 653\n0.2 button 0 down\n0.3 button 0 up\n");
  EXPECT_TRUE(s.red(640, 360)) << "a press near the left end sets a small value";
  s = shoot("0.1 pointer 400 653\n0.2 button 0 down\n0.25 pointer 700 653\n0.3 pointer 930 653\n0.4 button 0 up\n");
  EXPECT_TRUE(s.blue(640, 360)) << "dragged past the middle";
}

TEST_F(Ui, PicturesAndTheCrossfadeOverEverything) {
  // The lock in the top-right corner: 133 pixels square, centred 100 in from the corner.
  Shot s = shoot("");
  int gold = 0;
  for (int y = 100 - 66; y < 100 + 66; ++y) {
    for (int x = 1180 - 66; x < 1180 + 66; ++x) gold += s.gold(x, y);
  }
  EXPECT_GT(gold, 133 * 133 / 5) << "the lock icon is drawn in its colour";
  EXPECT_TRUE(s.red(640, 360)) << "an untriggered cross-fade is clear";

  s = shoot("0.1 call UiTestControl.fadeIn\n");
  for (auto [x, y] : {std::pair{640, 360}, {200, 620}, {1180, 100}, {5, 5}}) {
    EXPECT_TRUE(s.green(x, y)) << "faded in, it covers the scene and the UI at " << x << "," << y;
  }
  s = shoot("0.1 call UiTestControl.fadeIn\n0.3 call UiTestControl.fadeOut\n");
  EXPECT_TRUE(s.red(640, 360)) << "faded out again";
}

// The UI's font is the one fontconfig finds, DejaVu Sans where it is installed (tools/setup.sh
// installs it); a configuration that knows no fonts finds none, and the UI then paints with
// ImGui's own.
TEST(UiFont, IsTheFontFontconfigFindsAndNoneWhereItKnowsNone) {
  std::filesystem::path font = lumora::Ui::systemFont();
  EXPECT_EQ(font.filename(), "DejaVuSans.ttf") << font;
  EXPECT_TRUE(std::filesystem::is_regular_file(font)) << font;

  TempDir dir;
  std::ofstream(dir.path() / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  setenv("FONTCONFIG_FILE", (dir.path() / "fonts.conf").c_str(), 1);
  EXPECT_EQ(lumora::Ui::systemFont(), std::filesystem::path());
  unsetenv("FONTCONFIG_FILE");
  EXPECT_EQ(lumora::Ui::systemFont(), font) << "read afresh each time";

  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  TestWorld w;
  lumora::Window window(w.world->display(), "no font");
  std::ostringstream log;
  lumora::Ui ui(log, {});
  EXPECT_EQ(log.str(),
            "lumora: fontconfig knows no TrueType font (package fonts-dejavu-core); using the built-in one\n");
}

TEST(UiPaused, TheOverlayDimsTheGameAndSaysSo) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  TestWorld w;
  w.load(R"({"objects": [{"name": "Camera", "components": [{"type": "Camera", "background": [1, 1, 1]}]}]})");
  lumora::Window window(w.world->display(), "paused");
  Renderer renderer(kAssets, w.log);
  lumora::Ui ui(w.log);
  auto frame = [&](bool paused) {
    renderer.draw(*w.world, 1280, 720);
    ui.draw(*w.world, 1280, 720, paused);
    return lumora::Ui::capture(1280, 720);
  };
  Image playing = frame(false), paused = frame(true);
  auto grey = [](const Image& img, int x, int y) { return img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3]; };
  EXPECT_GT(grey(playing, 20, 20), 240);
  EXPECT_LT(grey(paused, 20, 20), 160) << "the paused frame is dimmed";
  int ink = 0;  // the word's white strokes over the dimmed middle
  for (int y = 300; y < 420; ++y) {
    for (int x = 440; x < 840; ++x) ink += grey(paused, x, y) > 240;
  }
  EXPECT_GT(ink, 2000) << "\"Paused\" is written in the middle";
}

TEST(UiLayers, TheOpenMenuAndTheNoticesOverItTakeThePointerAsTheyAreSeen) {
  // A button under the menu, and the menu's own button right over it with a notice's words over
  // that; lower down, a notice that is a button over another of the menu's buttons.
  GameWindow g(registerSpy, R"({"objects": [
    {"name": "UnderHit", "components": [{"type": "Spy"}]}, {"name": "MenuHit", "components": [{"type": "Spy"}]},
    {"name": "SecondHit", "components": [{"type": "Spy"}]}, {"name": "NoticeHit", "components": [{"type": "Spy"}]},
    {"name": "Camera", "components": [{"type": "Camera"}]},
    {"name": "Under", "components": [{"type": "UiRect", "size": [400, 200, 0]},
                                     {"type": "Button", "onClick": [{"target": "UnderHit", "call": "Spy.ping"}]}]},
    {"name": "Menu", "components": [{"type": "UiRect", "size": [1200, 800, 0]}], "children": [
      {"name": "MenuButton", "components": [{"type": "UiRect", "size": [400, 200, 0]},
                                            {"type": "Button", "onClick": [{"target": "MenuHit", "call": "Spy.ping"}]}]},
      {"name": "Second", "components": [{"type": "UiRect", "offset": [0, -300, 0], "size": [400, 150, 0]},
                                        {"type": "Button", "onClick": [{"target": "SecondHit", "call": "Spy.ping"}]}]}]},
    {"name": "Words", "components": [{"type": "UiRect", "size": [600, 100, 0], "notice": true},
                                     {"type": "Text", "text": "A notice"}]},
    {"name": "NoticeButton", "components": [{"type": "UiRect", "offset": [0, -300, 0], "size": [300, 100, 0], "notice": true},
                                            {"type": "Button", "onClick": [{"target": "NoticeHit", "call": "Spy.ping"}]}]}
  ]})");
  auto calls = [&](const char* hit) { return g.w.component<Spy>(hit).calls; };
  g.click("MenuButton");
  EXPECT_EQ(calls("MenuHit"), 1) << "neither the button under the menu nor the notice's words get in the way";
  EXPECT_EQ(calls("UnderHit"), 0);
  g.click("NoticeButton");
  EXPECT_EQ(calls("NoticeHit"), 1) << "a notice that is a button takes the pointer over the menu";
  EXPECT_EQ(calls("SecondHit"), 0);
}

}  // namespace
}  // namespace lumora::test
