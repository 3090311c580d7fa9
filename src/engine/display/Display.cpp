/*
 * Stores the display settings: an out-of-range quality is clamped, a size request below 1 is
 * dropped whole, and a reported size replaces each valid dimension separately.
 */
#include "engine/display/Display.h"

#include <algorithm>

namespace lumora {

void Display::setQualityLevel(int index, bool /*applyExpensiveChanges*/) {
  quality_ = std::clamp(index, 0, kQualityLevels - 1);
}

void Display::setResolution(int width, int height, bool fullScreen) {
  if (width < 1 || height < 1) return;
  width_ = width;
  height_ = height;
  fullScreen_ = fullScreen;
}

void Display::setActualSize(int width, int height) {
  if (width >= 1) width_ = width;
  if (height >= 1) height_ = height;
}

}  // namespace lumora
