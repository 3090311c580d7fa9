#pragma once
// A burst of particles (spawn puff, explosion, splats, near-miss burst, backfire). Headless it
// remembers being played; the renderer draws the burst from the moment of the last play.

#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class ParticleSystem : public Component {
 public:
  int count = 30;            ///< particles per burst
  float lifetime = 1;        ///< seconds each particle lives
  float speed = 3;           ///< units per second at the start
  float size = 0.3f;         ///< units across
  Vec3 color{1, 1, 1};       ///< red, green, blue, each 0..1
  bool playOnAwake = false;  ///< bursts each time the object is shown

  void play();
  int timesPlayed() const { return timesPlayed_; }
  double lastPlayed() const { return lastPlayed_; }  ///< game time of the last play, seconds; -1 never

  void onEnable() override;
  static void describe(TypeBuilder<ParticleSystem>& t);

 private:
  int timesPlayed_ = 0;
  double lastPlayed_ = -1;
};

}  // namespace lumora
