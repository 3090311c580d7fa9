#pragma once
// Keeps one snowman beside the road, on either track (the template decides which snowman it
// carries). Every frame it looks for a shown object named "lumiukko"; when there is none and no
// placement is pending, it picks one of its three spawn points at random and, a random whole
// number of 5 to 9 seconds later, places a copy of `UkkoPrefab` at that point's position and
// rotation. The template must carry the name "lumiukko" on the part that smashing removes. The
// world calls update; the placement runs as the delayed call "SpawnUkko1", "SpawnUkko2" or
// "SpawnUkko3".

#include <tuple>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Registry.h"
#include "track/SpawnerState.h"

namespace lumora {

class SnowmanSpawner : public Component {
 public:
  TemplateRef UkkoPrefab;  ///< the snowman template; none: a placement stops there
  ObjectRef SpawnPoint1;   ///< spawn point 0, its placement read when the snowman is made
  ObjectRef SpawnPoint2;   ///< spawn point 1, as above
  ObjectRef SpawnPoint3;   ///< spawn point 2, as above

  void update() override;
  using State = SpawnerState;
  State state() const { return {Spawning, SpawnpointNumber, 0}; }
  void restore(const State& s) { std::tie(Spawning, SpawnpointNumber) = std::tie(s.Spawning, s.SpawnpointNumber); }

  static void describe(TypeBuilder<SnowmanSpawner>& t);

 private:
  // Run only as the delayed calls that update schedules.
  void SpawnUkko1();
  void SpawnUkko2();
  void SpawnUkko3();
  /// Makes the template at `point`, then goes back to waiting.
  void spawnAt(const ObjectRef& point);

  bool Spawning = false;       ///< a placement is scheduled and has not run yet
  float SpawnpointNumber = 0;  ///< the drawn spawn point, 0, 1 or 2
};

}  // namespace lumora
