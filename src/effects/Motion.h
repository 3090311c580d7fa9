#pragma once
// Reduced motion, one saved choice for players whom movement on screen troubles: the camera shake
// keeps running with nothing in it, the crash burst and the pickups' "+100" are calmer, and the
// fades stay as they are. Every part reads the choice afresh each frame, so a change applies from
// the next frame on; motionSwitch (on its settings button) makes it.

#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"

namespace lumora {

/// The saved key: 1 reduces motion, anything else (a missing key included) leaves it full.
inline constexpr const char* kReducedMotionKey = "reducedMotion";

inline bool reducedMotion(const World& world) { return world.store().readFloat(kReducedMotionKey) == 1; }

}  // namespace lumora
