// The real window, drawn off screen (SDL's offscreen driver: EGL and Mesa's software renderer):
// a screenshot of a tiny scene checked loosely, scripts played into a window, a 1 × 1 window,
// a bad model file and a machine without a display.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "backend/Window.h"
#include "engine/display/Display.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "program/Cli.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

const std::string kAssets = std::string(LUMORA_TEST_ASSETS_WINDOW);

/// Lets a script reach into the scene: hide the box, or ask for a window of 1 × 1 pixels.
class TestWindowControl : public Component {
 public:
  void hideBox() { gameObject().setActive(false); }
  void tinyWindow() { world().display().setResolution(1, 1, false); }
  static void describe(TypeBuilder<TestWindowControl>& t) {
    t.operation("hideBox", &TestWindowControl::hideBox).operation("tinyWindow", &TestWindowControl::tinyWindow);
  }
};

struct Png {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  struct Pixel {
    int r, g, b;
  };
  Pixel at(int x, int y) const {
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

Png readPng(const std::filesystem::path& file) {
  Png png;
  int channels = 0;
  unsigned char* data = stbi_load(file.c_str(), &png.width, &png.height, &channels, 3);
  if (!data) return png;
  png.rgb.assign(data, data + static_cast<std::size_t>(png.width) * png.height * 3);
  stbi_image_free(data);
  return png;
}

bool isRed(Png::Pixel p) { return p.r > 120 && p.g < 60 && p.b < 60; }
bool isBlue(Png::Pixel p) { return p.b > 200 && p.r < 40 && p.g < 40; }

class Window : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

  /// Runs the program in this process, so the scene can hold the test's own component.
  int run(std::vector<std::string> args, const std::string& script = "") {
    if (!script.empty()) {
      std::ofstream(dir.path() / "input.txt") << script;
      args.insert(args.end(), {"--input", (dir.path() / "input.txt").string()});
    }
    args.insert(args.end(), {"--assets", kAssets, "--data-dir", (dir.path() / "data").string()});
    std::ostringstream out, errs;
    int status = runCommandLine(args, out, errs, [](Registry& r) { r.add<TestWindowControl>("TestWindowControl"); });
    err = errs.str();
    return status;
  }

  TempDir dir;
  std::string err;
  std::filesystem::path shot() const { return dir.path() / "shot.png"; }
};

TEST_F(Window, ScreenshotShowsTheRedBoxOnTheCameraBackground) {
  // The real program, as a user runs it.
  ProcessResult r = runLumora({"--screenshot", shot().string(), "--seconds", "0.5", "--scene", "RedBox", "--assets",
                               kAssets, "--data-dir", (dir.path() / "data").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  Png png = readPng(shot());
  ASSERT_EQ(png.width, 1280) << "the default window is 1280 x 720";
  ASSERT_EQ(png.height, 720);
  int red = 0, blue = 0;
  for (int y = 0; y < png.height; y += 8) {
    for (int x = 0; x < png.width; x += 8) {
      red += isRed(png.at(x, y));
      blue += isBlue(png.at(x, y));
    }
  }
  EXPECT_GT(red, 100) << "not blank: the box is drawn";
  EXPECT_GT(blue, red) << "the background fills most of the frame";
  for (auto [x, y] : {std::pair{640, 360}, {600, 330}, {680, 390}}) {
    auto p = png.at(x, y);
    EXPECT_TRUE(isRed(p)) << "near the centre at " << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
  }
  for (auto [x, y] : {std::pair{2, 2}, {1277, 2}, {2, 717}, {1277, 717}}) {
    auto p = png.at(x, y);
    EXPECT_TRUE(isBlue(p)) << "corner " << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
  }
}

TEST_F(Window, AWindowSizeGivenOnTheCommandLineIsDrawnWhole) {
  // Larger than the default and of another shape: the whole picture is drawn, box in the middle,
  // background into every corner.
  for (auto [w, h] : {std::pair{1920, 1080}, {600, 800}}) {
    std::string size = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(size);
    ASSERT_EQ(run({"--screenshot", shot().string(), "--seconds", "0.2", "--scene", "RedBox", "--window", size}), 0)
        << err;
    Png png = readPng(shot());
    ASSERT_EQ(png.width, w);
    ASSERT_EQ(png.height, h);
    EXPECT_TRUE(isRed(png.at(w / 2, h / 2))) << "the box in the middle";
    for (auto [x, y] : {std::pair{2, 2}, {w - 3, 2}, {2, h - 3}, {w - 3, h - 3}}) {
      auto p = png.at(x, y);
      EXPECT_TRUE(isBlue(p)) << "corner " << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
    }
  }
}

TEST_F(Window, InputScriptsPlayIntoTheWindowAsHeadless) {
  ASSERT_EQ(run({"--screenshot", shot().string(), "--seconds", "0.5", "--scene", "Tiny"},
                "0.2 call TestWindowControl.hideBox\n"),
            0)
      << err;
  Png png = readPng(shot());
  ASSERT_FALSE(png.rgb.empty());
  EXPECT_TRUE(isBlue(png.at(640, 360))) << "the box was hidden by the script before the last frame";

  // A quit in the script ends the run early; the frame standing then is written.
  std::filesystem::remove(shot());
  ASSERT_EQ(run({"--screenshot", shot().string(), "--seconds", "30", "--scene", "Tiny"}, "0.1 quit\n"), 0) << err;
  EXPECT_TRUE(isRed(readPng(shot()).at(640, 360)));
}

TEST_F(Window, AWindowOfOnePixelDrawsWithoutFault) {
  ASSERT_EQ(run({"--screenshot", shot().string(), "--seconds", "0.3", "--scene", "Tiny"},
                "0 call TestWindowControl.tinyWindow\n"),
            0)
      << err;
  Png png = readPng(shot());
  EXPECT_EQ(png.width, 1);
  EXPECT_EQ(png.height, 1);
}

// A game that cannot save says so on screen too: a player started from the desktop sees no stderr.
TEST_F(Window, AGameThatCannotSaveSaysSoOnScreen) {
  auto noticeInk = [&](const std::string& dataDir) {
    ProcessResult r = runLumora({"--screenshot", shot().string(), "--seconds", "0.2", "--scene", "RedBox", "--assets",
                                 kAssets, "--data-dir", dataDir});
    EXPECT_EQ(r.status, 0) << r.err;
    Png png = readPng(shot());
    int ink = 0;  // the top middle strip, blue background everywhere but under a notice
    for (int y = 8; y < 40; ++y) {
      for (int x = 480; x < 800; ++x) ink += !isBlue(png.at(x, y));
    }
    return ink;
  };
  EXPECT_EQ(noticeInk((dir.path() / "data").string()), 0) << "no notice while the game saves";
  EXPECT_GT(noticeInk("/proc/no/such/folder"), 3000) << "the notice where nothing is saved";
}

TEST_F(Window, RefusesABadModelFileNamingFileAndPart) {
  EXPECT_EQ(run({"--screenshot", shot().string(), "--seconds", "0.1", "--scene", "BadModel"}), 1);
  EXPECT_NE(err.find("models/pyramid.json: part 2"), std::string::npos) << err;
  EXPECT_NE(err.find("unknown primitive 'pyramid'"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(shot()));
}

TEST_F(Window, WithoutADisplayExplainsInOneLineAndKeepsTheSave) {
  const std::string data = (dir.path() / "data").string();
  ASSERT_EQ(runLumora({"store", "set", "ennatys1", "1234", "--data-dir", data}).status, 0);
  // No X11 or Wayland display (and nowhere for Wayland to look for one), with no driver named,
  // one that needs the missing display, one SDL does not have, and one without OpenGL.
  for (const char* driver : {"", "x11", "wayland", "bogus", "dummy"}) {
    RunOptions options;
    options.env = {{"DISPLAY", std::nullopt},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"XDG_RUNTIME_DIR", std::nullopt},
                   {"SDL_VIDEODRIVER", *driver ? std::optional<std::string>(driver) : std::nullopt}};
    for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{
             {}, {"--screenshot", shot().string(), "--seconds", "0.1", "--scene", "RedBox", "--assets", kAssets}}) {
      SCOPED_TRACE(std::string("driver '") + driver + "', " + (mode.empty() ? "playing" : "screenshot"));
      std::vector<std::string> args = mode;
      args.insert(args.end(), {"--data-dir", data});
      ProcessResult r = runLumora(args, options);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line, nothing from the libraries: " << r.err;
      EXPECT_EQ(r.err.rfind("lumora: cannot open a window", 0), 0u) << r.err;
      EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("--headless"), std::string::npos) << "it points at the way out: " << r.err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(shot()));
  EXPECT_EQ(runLumora({"store", "list", "--data-dir", data}).out, "{\n  \"ennatys1\": 1234.0\n}\n")
      << "a start that failed changed nothing saved";

  RunOptions noDisplay;
  noDisplay.env = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "x11"}};
  const auto fresh = dir.path() / "fresh";
  EXPECT_EQ(runLumora({"--data-dir", fresh.string()}, noDisplay).status, 1);
  EXPECT_FALSE(std::filesystem::exists(fresh)) << "no display is found out before the saves are touched";
}

// The desktop knows the window by the launcher entry's id, and a held screensaver by the game's
// name; the window itself lets the screensaver be, until the loop holds it off for a run.
TEST_F(Window, GoesByTheLauncherEntrysIdAndHoldsTheScreensaverOnlyWhenAsked) {
  unsetenv("SDL_VIDEO_X11_WMCLASS");
  unsetenv("SDL_VIDEO_WAYLAND_WMCLASS");
  TestWorld w;
  ::lumora::Window window(w.world->display(), "Lumora");
  const std::string entry = std::string(::lumora::Window::kAppId) + ".desktop";
  std::ifstream desktop(std::filesystem::path(LUMORA_REAL_ASSETS).parent_path() / "packaging" / entry);
  ASSERT_TRUE(desktop) << entry;
  std::string line, wmClass;
  while (std::getline(desktop, line)) {
    if (line.starts_with("StartupWMClass=")) wmClass = line.substr(line.find('=') + 1);
  }
  EXPECT_EQ(wmClass, ::lumora::Window::kAppId) << "the entry says which windows are its own";
  EXPECT_STREQ(SDL_getenv("SDL_VIDEO_X11_WMCLASS"), ::lumora::Window::kAppId);
  EXPECT_STREQ(SDL_getenv("SDL_VIDEO_WAYLAND_WMCLASS"), ::lumora::Window::kAppId);
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_APP_NAME), "Lumora");

  EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "an open window lets the screensaver be";
  window.holdScreensaver(true);
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
  window.holdScreensaver(true);
  EXPECT_FALSE(SDL_IsScreenSaverEnabled()) << "held twice is held";
  window.holdScreensaver(false);
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST_F(Window, ScreenshotOptionsAreChecked) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--screenshot", "x.png", "--headless"},
                                             {"--seconds", "2"},
                                             {"--input", "x.txt"},
                                             {"--scene", "RedBox"},
                                             {"--screenshot", "x.png", "--dump-store"}}) {
    std::ostringstream out, errs;
    EXPECT_EQ(runCommandLine(args, out, errs), 2) << args[0] << " " << args[1];
  }
}

}  // namespace
}  // namespace lumora::test
