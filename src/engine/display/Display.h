#pragma once
// The display as the game asks for it: the graphics quality level, the window size and full
// screen. Headless it only records what was asked; the window applies it (quality 3: shadows,
// multisampling, snow and glowing lights; 0: none of these).

namespace lumora {

class Display {
 public:
  static constexpr int kQualityLevels = 4;  ///< quality indices 0 (low) .. 3 (high)

  int qualityLevel() const { return quality_; }
  /// Picks a quality preset by index, clamped to the list; expensive changes are always allowed.
  void setQualityLevel(int index, bool applyExpensiveChanges = true);
  int width() const { return width_; }    ///< pixels
  int height() const { return height_; }  ///< pixels
  bool fullScreen() const { return fullScreen_; }
  /// Asks for a window of width × height pixels, in full screen or not. Sizes below 1 are refused.
  void setResolution(int width, int height, bool fullScreen);
  void setFullScreen(bool on) { fullScreen_ = on; }
  /// The size the window really has (the backend reports it after a resize).
  void setActualSize(int width, int height);

 private:
  int quality_ = 3;
  int width_ = 1280;
  int height_ = 720;
  bool fullScreen_ = false;
};

}  // namespace lumora
