#pragma once
// The settings' switch for reduced motion (effects/Motion.h), on its button "MotionSwitch": each
// click turns it on when it is off and off when it is on, saved at once, and the button's label
// says which.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class motionSwitch : public Component {
 public:
  void vaihda();

  void start() override;
  void languageChanged() override { showChoice(); }
  static void describe(TypeBuilder<motionSwitch>& t);

 private:
  void showChoice();
};

}  // namespace lumora
