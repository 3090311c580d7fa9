/*
 * Keeps the triggers as a list stamped with game time and works out the fade by replaying that
 * list at each query, so no current level is stored.
 */
#include "engine/anim/Animator.h"

#include <algorithm>

#include "engine/scene/World.h"

namespace lumora {

void Animator::SetTrigger(const std::string& name) { fired_.push_back({name, world().time().now}); }

namespace {

/// The level `elapsed` seconds after setting out from `from` toward `to`, at a full fade per `seconds`.
float ramp(float from, float to, double elapsed, float seconds) {
  if (seconds <= 0) return to;
  float step = static_cast<float>(std::max(elapsed, 0.0) / seconds);
  return to > from ? std::min(to, from + step) : std::max(to, from - step);
}

float targetOf(const std::string& trigger, float current) {
  if (trigger == "Start") return 1;
  if (trigger == "End") return 0;
  return current;
}

}  // namespace

float Animator::fadeLevel(double now, float before) const {
  float level = std::clamp(before, 0.0f, 1.0f);
  // Stopping at the first later entry relies on the list being in time order.
  for (std::size_t i = 0; i < fired_.size() && fired_[i].time <= now; ++i) {
    // With 0.3 s fades, "Start" at 1.0 and "End" at 1.15 reach 0.5, and at 1.225 the level is back
    // to 0.25.
    double until = i + 1 < fired_.size() ? std::min(now, fired_[i + 1].time) : now;
    level = ramp(level, targetOf(fired_[i].trigger, level), until - fired_[i].time, fadeSeconds);
  }
  return level;
}

void Animator::describe(TypeBuilder<Animator>& t) { t.field("fadeSeconds", &Animator::fadeSeconds); }

}  // namespace lumora
