#pragma once
// An animator driven by named triggers ("Start", "End" on the cross-fade picture). Headless it
// records the triggers it was given, with their game time; the renderer plays the fade.

#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace lumora {

class Animator : public Component {
 public:
  struct Fired {
    std::string trigger;  ///< the trigger's name
    double time;          ///< seconds of game time when it was set
  };

  void SetTrigger(const std::string& name);
  const std::vector<Fired>& fired() const { return fired_; }
  /// The last trigger set, "" when none.
  std::string lastTrigger() const { return fired_.empty() ? std::string() : fired_.back().trigger; }

  static void describe(TypeBuilder<Animator>&) {}

 private:
  std::vector<Fired> fired_;
};

}  // namespace lumora
