#pragma once
// Keeps one present beside the track-2 road. Every frame it looks for a shown object named
// "lahja"; when there is none and no placement is pending, it picks one of its two spawn points
// and one of its two templates at random and, a random whole number of 5 to 9 seconds later,
// places a copy of that template at that point's position and rotation. The templates must
// carry the name "lahja" on the part that collecting the present removes. The world calls
// update; the placement runs as the delayed call "SpawnLahja1" or "SpawnLahja2".

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Registry.h"
#include "track/SpawnerState.h"

namespace lumora {

class PresentSpawner : public Component {
 public:
  TemplateRef lahjaPrefab;   ///< present template 0; none: a placement that draws it stops there
  TemplateRef lahjaPrefab2;  ///< present template 1; none: as above
  ObjectRef SpawnPoint1;     ///< spawn point 0, its placement read when the present is made
  ObjectRef SpawnPoint2;     ///< spawn point 1, as above

  void update() override;
  using State = SpawnerState;
  State state() const { return {Spawning, SpawnpointNumber, SpawnlahjaNumber}; }
  void restore(const State& s) {
    Spawning = s.Spawning;
    SpawnpointNumber = s.SpawnpointNumber;
    SpawnlahjaNumber = s.SpawnlahjaNumber;
  }

  static void describe(TypeBuilder<PresentSpawner>& t);

 private:
  // Run only as the delayed calls that update schedules.
  void SpawnLahja1();
  void SpawnLahja2();
  /// Makes the drawn template at `point`, then goes back to waiting.
  void spawnAt(const ObjectRef& point);

  bool Spawning = false;       ///< a placement is scheduled and has not run yet
  float SpawnpointNumber = 0;  ///< the drawn spawn point, 0 or 1
  float SpawnlahjaNumber = 0;  ///< the drawn template, 0 or 1
};

}  // namespace lumora
