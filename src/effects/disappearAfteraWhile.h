#pragma once
// Removes its object 5 seconds after the component's first frame, shown or hidden by then.
// Effects that are to vanish by themselves (explosions, splashes) carry it; an object removed
// earlier by other means takes the pending removal with it.

#include "engine/scene/Component.h"

namespace lumora {

class disappearAfteraWhile : public Component {
 public:
  static constexpr float kLifetime = 5;  ///< seconds from the first frame to the removal

  void start() override;
};

}  // namespace lumora
