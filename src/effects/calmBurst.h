#pragma once
// Beside a particle burst that reduced motion calms (the crash): while reduced motion is on, the
// burst on the same object throws fewer particles, slower and smaller, by the shares below; off,
// it is as the template gives it. Read every frame, so the choice holds from the next frame.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class calmBurst : public Component {
 public:
  float countShare = 0.35f;  ///< 0..1, the share of the particles thrown with reduced motion
  float speedShare = 0.4f;   ///< 0..1, the share of their speed
  float sizeShare = 0.7f;    ///< 0..1, the share of their size

  void start() override;
  void update() override;
  static void describe(TypeBuilder<calmBurst>& t);

 private:
  void apply();

  bool known_ = false;  ///< the burst's own values below are read
  int count_ = 0;       ///< the burst as the template gives it
  float speed_ = 0;
  float size_ = 0;
};

}  // namespace lumora
