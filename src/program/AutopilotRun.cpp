#include "program/AutopilotRun.h"

#include <cstdint>

#include "engine/input/Input.h"
#include "engine/road/Road.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ScriptedFrames.h"
#include "engine/scene/World.h"

namespace lumora {

AutopilotRun driveRun(World& world, Autopilot& driver, double cap) {
  const Road* road = world.find("rata(Clone)").get<Road>();
  const float lap = road && !road->path().empty() ? road->path().length() : 0;
  AutopilotRun run;
  float along = -1;   // the car's distance along the road at the last frame
  bool seen = false;  // the car has stood at the start
  for (std::uint64_t frame = 0;; ++frame) {
    const double now = double(frame) * kScriptedFrame;
    if (frame == std::uint64_t(AutopilotRun::kStart / kScriptedFrame)) world.input().pressKey(Key::Space);
    driver.steer(world, now);
    world.frame(kScriptedFrame);
    ObjectRef car = world.find("auto(Clone)");
    if (now < AutopilotRun::kStart) continue;
    if (!car) {
      run.crashed = seen;
      if (lap > 0 && along >= 0) run.crashBend = road->path().nearestBend(along);
      for (int i = 0; i < 30; ++i) world.frame(kScriptedFrame);  // the score is saved a step after the crash
      break;
    }
    seen = true;
    run.seconds = now + kScriptedFrame - AutopilotRun::kStart;
    if (lap > 0) {
      float here = road->path().nearest(road->transform().inverseTransformPoint(car->transform().position())).distance;
      if (along >= 0) {
        float step = here - along;
        if (step < -lap / 2) step += lap;  // past the start line
        run.laps += step / lap;
      }
      along = here;
      if (run.seconds <= AutopilotRun::kEarly) run.early = run.laps;
    }
    if (run.seconds >= cap) break;
  }
  return run;
}

}  // namespace lumora
