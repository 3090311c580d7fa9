#pragma once
// Paints the UI over the drawn scene with Dear ImGui, on the window's OpenGL context: every shown
// object with a UiRect and a Text, Button, Slider or Picture, at its place, scaled so the 1920 × 1080
// reference layout fits the frame, or over its thing in the scene (UiRect::inWorld), faded by its
// opacity; the newest open panel over the rest, the notices over it, the
// cross-fade picture over all of it; a "Paused" overlay while the loop is paused. The pointer comes
// from the world's Input (the window's mouse, or an input script), so windowed play and scripted
// screenshot runs click the same way. Clicks, presses, releases and slider moves are posted to
// the world (World::post) and reach the game in the next per-frame step.
// The windowed loop (src/program/Windowed.cpp) owns one, after the Renderer, and calls draw after
// each Renderer::draw. Needs a current OpenGL 3.3 core context for its whole life.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backend/Renderer.h"
#include "engine/scene/Handle.h"
#include "engine/scene/Ref.h"
#include "engine/text/Translate.h"
#include "engine/ui/UiRect.h"

struct ImDrawList;
struct ImFont;

namespace lumora {

class Button;
class GameObject;
class Picture;
class Slider;
class Text;
class World;

class Ui {
 public:
  /// The font the UI is painted with, as fontconfig finds it: DejaVu Sans (fonts-dejavu-core),
  /// or the TrueType font fontconfig puts nearest to it; empty when it knows none.
  static std::filesystem::path systemFont();
  /// The characters the font atlas holds (ImGui's ranges: pairs of first and last, then 0):
  /// Latin-1 and Latin Extended-A, which every language of the game and the players' names on
  /// the board are written in, the punctuation they use, the euro and the arrows of the keys.
  static const unsigned short* glyphRanges();

  /// A text the last draw could not fit in its box: a word cut, taller than the box, or set much
  /// smaller than asked to fit on one line.
  struct Misfit {
    std::string where;  ///< the object's name, or the overlay's ("Paused")
    std::string text;
    std::string how;
  };
  const std::vector<Misfit>& misfits() const { return misfits_; }

  /// Sets up Dear ImGui. Without the font file it paints with ImGui's own, and says so on `log`.
  explicit Ui(std::ostream& log, std::filesystem::path fontFile = systemFont());
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;
  ~Ui();

  /// Makes the OpenGL texture of a model's picture, `pixels` square (bottom row first).
  using ModelPictures = std::function<unsigned(const std::string& model, int pixels)>;
  /// Where model pictures come from (the renderer); without it a model picture is left empty.
  void setModelPictures(ModelPictures pictures) { pictures_ = std::move(pictures); }

  /// The button or slider that the keyboard or a controller is on (MenuFocus), ringed; none: no ring.
  void setFocused(ObjectRef focused) { focused_ = focused; }
  /// The line under "Paused" that says how to play on.
  void setPausedHint(std::string hint) { pausedHint_ = std::move(hint); }

  /// What a replay says about itself, in a band at the top of the screen: its title, what run it
  /// is (track, level, score), the time played and a bar of how far it has come, and its keys.
  struct ReplayBanner {
    std::string title = trMark("Replay");  ///< shown in the player's language
    std::string run;                       ///< "Countryside, speed 2, score 947"
    std::string time;                      ///< "0:12 / 0:40"
    float progress = 0;                    ///< 0..1
    std::string keys;                      ///< the keys and the speed now
  };
  /// Shown from the next frame on while set; none hides it.
  void setReplayBanner(std::optional<ReplayBanner> banner) { replayBanner_ = std::move(banner); }

  /// Paints the world's UI onto the window's back buffer, `width` × `height` drawable pixels.
  /// `pointerScale` turns Input's pointer (window pixels) into drawable pixels (HiDPI).
  void draw(World& world, int width, int height, bool paused, float pointerScale = 1);
  /// draw in two halves, for a loop that shows only frames that differ: `build` lays out the
  /// UI and says whether it would paint anything other than the last frame built did; `paint`
  /// then paints it onto the back buffer.
  bool build(World& world, int width, int height, bool paused, float pointerScale = 1);
  void paint(int width, int height);
  /// The window's back buffer as drawn so far (scene and UI), rows from the top.
  static Image capture(int width, int height);

 private:
  /// Keeps `how` `text` at `where` does not fit, unless it fits ("").
  void fit(const std::string& where, const std::string& text, const std::string& how);
  /// A digest of what ImGui was given to paint this frame: its vertices, indices and commands.
  static std::uint64_t drawDigest();
  /// (Re)bakes the font's glyphs at `pixels` and uploads them.
  void bakeFont(float pixels);
  void paintObjects(World& world, int width, int height);
  /// Paints one laid-out object; `underPanel`: it lies under the open panel, faded and out of reach.
  void paintObject(World& world, GameObject& o, ImDrawList& dl, int width, int height, bool underPanel);
  // What paintObject hands on: one painter for each kind of laid-out object.
  struct Placed;
  static void paintPanel(const Placed& at);
  void paintButton(World& world, GameObject& o, const Button& button, const Placed& at);
  void paintButtonFace(World& world, GameObject& o, const Placed& at, float alpha);
  void paintSlider(World& world, GameObject& o, const Slider& slider, const Placed& at);
  void paintLabel(const GameObject& o, const Text& text, const Placed& at);
  void paintNoticeBackdrop(ImDrawList& dl, const std::string& text, float pixels, unsigned edge, const UiBox& b,
                           float opacity);
  /// Where a laid-out object stands this frame; nothing when it follows a thing out of sight.
  static std::optional<UiBox> place(World& world, const UiRect& rect, const GameObject& o, int width, int height);
  void paintPicture(ImDrawList& dl, const Picture& picture, const UiBox& box, float alpha);
  void paintCrossfades(World& world, int width, int height);
  void paintUnsavedNotice(int width, int height);
  void paintPaused(int width, int height);
  /// A ring round the focused widget's box.
  void paintFocusRing(GameObject& o, const Placed& at);

  std::ostream& log_;
  std::filesystem::path fontFile_;
  bool fontMissingSaid_ = false;
  float atlasPixels_ = 0;
  ModelPictures pictures_;
  std::set<std::string> unknownIcons_;  // said once each
  float screenFade_ = 0;                // how covered the screen was last frame: a new scene's cross-fade starts there
  struct FadeStart {
    ObjectId crossfade;  // a cross-fade picture on the screen
    float level;         // how covered the screen was when it came: its level before its first trigger
  };
  std::vector<FadeStart> fadeStarts_;
  ImFont* font_ = nullptr;
  bool releasePending_ = false;   // a click came down and up within one frame: up goes next frame
  std::uint64_t lastDigest_ = 0;  // drawDigest of the last frame built
  ObjectRef focused_;
  std::string pausedHint_ = "P or Escape to play on";
  std::optional<ReplayBanner> replayBanner_;
  std::vector<Misfit> misfits_;  // of the draw being built
  void paintReplayBanner(int width, int height);
};

}  // namespace lumora
