#pragma once
// Words that rise from where something happened and fade ("+100" over a smashed snowman): on a
// laid-out object of an effect's template, usually one whose UiRect follows the effect in the
// scene. Each frame it lifts its box and, over the second half of its life, fades it out.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class risingLabel : public Component {
 public:
  float riseSpeed = 120;   ///< reference pixels a second the words climb, >= 0
  float lifetime = 1.2f;   ///< seconds until the words have faded out, > 0
  float calmRise = 0.25f;  ///< 0..1, the share of the climb left with reduced motion; the fade stays

  void start() override;
  void update() override;
  static void describe(TypeBuilder<risingLabel>& t);

 private:
  float age_ = 0;     ///< seconds since the first frame
  float startY_ = 0;  ///< the box's offset when it came, reference pixels
};

}  // namespace lumora
