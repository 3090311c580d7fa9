#pragma once
// Keeps one elf beside the track-2 road. Every frame it looks for a shown object named
// "tonttu(Clone)"; when there is none and no placement is pending, it picks one of its two spawn
// points at random and, a random whole number of 5 to 9 seconds later, places a copy of
// `tonttuPrefab` at that point's position and rotation. The template must be named "tonttu", so
// that its copy, the whole elf that a hit or a near miss removes, is "tonttu(Clone)". The world
// calls update; the placement runs as the delayed call "SpawnTonttu1" or "SpawnTonttu2".

#include <tuple>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Registry.h"
#include "track/SpawnerState.h"

namespace lumora {

class tonttuSpawner : public Component {
 public:
  TemplateRef tonttuPrefab;  ///< the elf template, named "tonttu"; none: a placement stops there
  ObjectRef SpawnPoint1;     ///< spawn point 0, its placement read when the elf is made
  ObjectRef SpawnPoint2;     ///< spawn point 1, as above

  void update() override;
  using State = SpawnerState;
  State state() const { return {Spawning, SpawnpointNumber, 0}; }
  void restore(const State& s) { std::tie(Spawning, SpawnpointNumber) = std::tie(s.Spawning, s.SpawnpointNumber); }

  static void describe(TypeBuilder<tonttuSpawner>& t);

 private:
  // Run only as the delayed calls that update schedules.
  void SpawnTonttu1();
  void SpawnTonttu2();
  /// Makes the template at `point`, then goes back to waiting.
  void spawnAt(const ObjectRef& point);

  bool Spawning = false;       ///< a placement is scheduled and has not run yet
  float SpawnpointNumber = 0;  ///< the drawn spawn point, 0 or 1
};

}  // namespace lumora
