#include "engine/scene/ScriptedFrames.h"

#include <cstdint>

#include "engine/scene/World.h"

namespace lumora {

void playScriptedFrames(World& world, double seconds, const BeforeScriptedFrame& before,
                        const std::function<void()>& after) {
  // Frame starts are counted, not summed, so that no rounding creeps in over a long run; the
  // tolerance keeps a run of whole frames from gaining one.
  constexpr double kTolerance = 1e-9;
  for (std::uint64_t frame = 0;; ++frame) {
    double start = static_cast<double>(frame) * kScriptedFrame;
    if (start >= seconds - kTolerance) return;
    bool last = static_cast<double>(frame + 1) * kScriptedFrame >= seconds - kTolerance;
    if (before && !before(start, last)) return;
    world.frame(kScriptedFrame);
    if (world.application().quitRequested()) return;
    if (after) after();
  }
}

}  // namespace lumora
