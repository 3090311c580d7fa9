#pragma once
// The graphics level, as the settings screen keeps it. It stands apart from the screen so that
// what looks different at the low level (a car hides its lights) can read it without including
// the settings, which themselves read the run's state. A scene object's component is found by
// dynamic_cast, so `object.get<GraphicsLevel>()` finds the settings screen's.

namespace lumora {

struct GraphicsLevel {
  float isHigh = 0;  ///< graphics level: 0 high, 1 low; set before the first frame
};

}  // namespace lumora
