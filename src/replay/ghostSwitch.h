#pragma once
// The settings' switch for the ghost car, on its button "GhostSwitch": each click shows or hides
// ghosts from the next run on, saved under its own key (kGhostsHiddenKey), and the button's
// label says which.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class ghostSwitch : public Component {
 public:
  /// Switches ghosts on when they are off and off when they are on.
  void vaihda();

  void start() override;
  void languageChanged() override { showChoice(); }
  static void describe(TypeBuilder<ghostSwitch>& t);

 private:
  void showChoice();
};

}  // namespace lumora
