/*
 * A placement has two halves joined by the private fields: update draws the numbers and schedules
 * a call, and spawnAt carries it out seconds later. Spawning holds back further draws in between
 * and is cleared once a copy is placed.
 */
#include "track/PresentSpawner.h"

#include "engine/random/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"

namespace lumora {

void PresentSpawner::update() {
  if (world().find("lahja") || Spawning) return;
  Random& random = world().random();
  // The upper end is left out, so this gives 0 or 1, and the delays below run from 5 to 9.
  SpawnpointNumber = static_cast<float>(random.range(0, 2));
  SpawnlahjaNumber = static_cast<float>(random.range(0, 2));
  Spawning = true;
  // The delay is drawn in the branch taken only.
  if (SpawnpointNumber == 0) invoke("SpawnLahja1", static_cast<float>(random.range(5, 10)));
  if (SpawnpointNumber == 1) invoke("SpawnLahja2", static_cast<float>(random.range(5, 10)));
}

void PresentSpawner::spawnAt(const ObjectRef& pointRef) {
  const TemplateRef* prefab = SpawnlahjaNumber == 0 ? &lahjaPrefab : SpawnlahjaNumber == 1 ? &lahjaPrefab2 : nullptr;
  // A missing template or spawn point ends the placement here: the spawner stays scheduled.
  if (prefab && placeCopyAt(world(), *prefab, pointRef)) Spawning = false;
}

// The call fixes the point and the field the template: point 1 with template 0 puts lahjaPrefab at
// SpawnPoint2.
void PresentSpawner::SpawnLahja1() { spawnAt(SpawnPoint1); }
void PresentSpawner::SpawnLahja2() { spawnAt(SpawnPoint2); }

void PresentSpawner::describe(TypeBuilder<PresentSpawner>& t) {
  t.field("lahjaPrefab", &PresentSpawner::lahjaPrefab)
      .field("lahjaPrefab2", &PresentSpawner::lahjaPrefab2)
      .field("SpawnPoint1", &PresentSpawner::SpawnPoint1)
      .field("SpawnPoint2", &PresentSpawner::SpawnPoint2)
      .operation("SpawnLahja1", &PresentSpawner::SpawnLahja1)
      .operation("SpawnLahja2", &PresentSpawner::SpawnLahja2);
}

}  // namespace lumora
