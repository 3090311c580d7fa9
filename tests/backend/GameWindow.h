#pragma once
// The real game on one of its real tracks (or a scene of the test's own), in a window drawn off
// screen, run in this process one frame at a time, so a test can look at every frame it draws or draw the same moment
// again after showing or hiding one object. Buttons are clicked with the pointer, through the UI, as a player clicks
// them.
//
//   GameWindow g("LumoraScene", {{"SecondMapUnlocked", 1}});
//   g.click("OpenMaps");
//   Image now = g.redraw();

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "backend/Renderer.h"
#include "backend/Ui.h"
#include "backend/Window.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/UiRect.h"
#include "game/Components.h"
#include "support/TestWorld.h"

namespace lumora::test {

/// The mean of an image's channels, 0 (black) .. 255 (white).
inline double brightness(const Image& img) {
  double sum = 0;
  for (std::uint8_t v : img.rgb) sum += v;
  return img.rgb.empty() ? 0 : sum / static_cast<double>(img.rgb.size());
}

/// How many pixels of `box` differ clearly (by more than 60 over the three channels) between `a`
/// and `b`.
inline int pixelsChangedIn(const Image& a, const Image& b, const UiBox& box) {
  int changed = 0;
  for (int y = std::max(0, static_cast<int>(box.top)); y < std::min(a.height, static_cast<int>(box.top + box.height));
       ++y) {
    for (int x = std::max(0, static_cast<int>(box.left)); x < std::min(a.width, static_cast<int>(box.left + box.width));
         ++x) {
      std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 3;
      int d =
          std::abs(a.rgb[i] - b.rgb[i]) + std::abs(a.rgb[i + 1] - b.rgb[i + 1]) + std::abs(a.rgb[i + 2] - b.rgb[i + 2]);
      changed += d > 60;
    }
  }
  return changed;
}

class GameWindow {
 public:
  /// Loads the real track `scene` with `saved` in the store, in a window of `size` pixels, and
  /// runs its first frame.
  explicit GameWindow(const std::string& scene, std::initializer_list<std::pair<const char*, float>> saved = {},
                      std::pair<int, int> size = {1280, 720})
      : w(registerGameComponents, LUMORA_REAL_ASSETS), window(sized(w, size), "Lumora under test", w.log) {
    for (const auto& [key, value] : saved) w.store->writeFloat(key, value);
    w.world->loadSceneNow(scene);
    start();
  }
  /// Loads a scene of the test's own (inline JSON), with the components `extra` registers, and
  /// runs its first frame.
  GameWindow(const std::function<void(Registry&)>& extra, const std::string& sceneJson) : w(extra) {
    w.load(sceneJson);
    start();
  }
  ~GameWindow() { w.world->setDrawHook(nullptr); }

  int width() const { return window.drawableWidth(); }
  int height() const { return window.drawableHeight(); }

  void frames(int count) { w.frames(count); }

  /// Clicks the shown object `name` at its middle with the pointer: down in one frame, up in the next.
  void click(const std::string& name) {
    GameObject* o = w.find(name).get();
    ASSERT_TRUE(o && o->get<UiRect>()) << "no shown " << name << " on the screen";
    UiBox b = box(*o);
    w.input.setPointer({b.left + b.width / 2, static_cast<float>(height()) - (b.top + b.height / 2)});
    w.input.setButton(0, true);
    frames(1);
    w.input.setButton(0, false);
    frames(2);
  }

  /// Polls the window as the windowed loop does: keys and pads go to the game.
  WindowEvents poll() { return window.poll(&w.input, w.world->display()); }
  int controllers() const { return window.controllers(); }
  /// The keyboard's and the controllers' focus, ringed as the windowed loop rings it.
  void setFocused(ObjectRef focused) { ui.setFocused(focused); }

  /// Where `o` stands on the screen, top-left origin.
  UiBox box(const GameObject& o) const { return o.get<UiRect>()->place(width(), height()); }

  /// Draws the moment that stands now once more, without running a frame, and returns the picture;
  /// `paused`: as the paused game shows it.
  Image redraw(bool paused = false) {
    draw(paused);
    return lumora::Ui::capture(width(), height());
  }
  /// The world alone as it stands now, drawn once more without the UI over it.
  Image scene() {
    renderer_.draw(*w.world, width(), height());
    return renderer_.capture();
  }

  /// Runs one frame as the windowed loop does, drawing only what it must, and says whether the
  /// scene and the UI showed anything other than they did the frame before.
  struct Changes {
    bool scene = false, ui = false;
  };
  Changes frameChanges() {
    Changes c;
    w.world->setDrawHook([&] {
      c.scene = renderer_.render(*w.world, width(), height());
      c.ui = ui.build(*w.world, width(), height(), false);
    });
    frames(1);
    hook();
    return c;
  }

  TestWorld w;
  Renderer& renderer() { return renderer_; }
  /// The texts the last draw could not fit in their boxes.
  const std::vector<lumora::Ui::Misfit>& misfits() const { return ui.misfits(); }
  /// Called with the picture of every frame drawn while it is set.
  std::function<void(const Image&)> onFrame;

 private:
  static Display& sized(TestWorld& w, std::pair<int, int> size) {
    w.world->display().setResolution(size.first, size.second, false);
    return w.world->display();
  }
  void start() {
    renderer_.preload(*w.world);
    // The shop's cars and the track menu's tracks, painted by the renderer as the game has them.
    ui.setModelPictures([this](const std::string& model, int pixels) { return renderer_.modelPicture(model, pixels); });
    hook();
    frames(1);
  }
  void hook() {
    w.world->setDrawHook([this] {
      draw();
      if (onFrame) onFrame(lumora::Ui::capture(width(), height()));
    });
  }
  void draw(bool paused = false) {
    renderer_.draw(*w.world, width(), height());
    ui.draw(*w.world, width(), height(), paused);
  }

  bool offscreen_ = setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0;
  lumora::Window window{w.world->display(), "Lumora under test", w.log};
  Renderer renderer_{LUMORA_REAL_ASSETS, w.log};
  lumora::Ui ui{w.log};
};

}  // namespace lumora::test
