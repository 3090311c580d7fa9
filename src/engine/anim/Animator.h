#pragma once
// An animator driven by named triggers ("Start", "End" on the cross-fade picture). Headless it
// records the triggers it was given, with their game time. It also knows the one animation the
// game has: "Start" fades its object's picture in over `fadeSeconds`, "End" fades it out again;
// the window's UI reads fadeLevel to draw it.

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class Animator : public Component {
 public:
  struct Fired {
    std::string trigger;  ///< the trigger's name
    double time;          ///< seconds of game time when it was set
  };

  float fadeSeconds = 0.3f;  ///< seconds a fade in ("Start") or out ("End") takes; 0 = at once

  void SetTrigger(const std::string& name);
  const std::vector<Fired>& fired() const { return fired_; }
  /// The last trigger set, "" when none.
  std::string lastTrigger() const { return fired_.empty() ? std::string() : fired_.back().trigger; }

  /// How far the picture is faded in at game time `now`, 0 (clear) .. 1 (covering). `before` is
  /// the level before the first trigger: a scene loaded in the middle of a fade starts covered.
  /// Each trigger moves on from the level its predecessor had reached; other names change nothing.
  float fadeLevel(double now, float before = 0) const;

  static void describe(TypeBuilder<Animator>& t);

 private:
  std::vector<Fired> fired_;
};

}  // namespace lumora
