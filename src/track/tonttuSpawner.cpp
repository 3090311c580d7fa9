/*
 * Alternates between waiting for the elf to be gone and one delayed placement, with Spawning
 * marking the time between the two.
 */
#include "track/tonttuSpawner.h"

#include "engine/random/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"

namespace lumora {

void tonttuSpawner::update() {
  // Spawning covers the delay, when no elf exists yet; without it each frame would schedule
  // another one.
  if (world().find("tonttu(Clone)") || Spawning) return;
  Random& random = world().random();
  // The upper bound is excluded: n is 0 or 1, so one call is scheduled.
  int n = random.range(0, 2);
  Spawning = true;
  SpawnpointNumber = static_cast<float>(n);
  if (n == 0) invoke("SpawnTonttu1", static_cast<float>(random.range(5, 10)));
  if (n == 1) invoke("SpawnTonttu2", static_cast<float>(random.range(5, 10)));
}

void tonttuSpawner::spawnAt(const ObjectRef& pointRef) {
  // A missing template or spawn point ends the placement here: the spawner stays scheduled.
  if (placeCopyAt(world(), tonttuPrefab, pointRef)) Spawning = false;
}

void tonttuSpawner::SpawnTonttu1() { spawnAt(SpawnPoint1); }
void tonttuSpawner::SpawnTonttu2() { spawnAt(SpawnPoint2); }

void tonttuSpawner::describe(TypeBuilder<tonttuSpawner>& t) {
  // The operation names must match the strings update passes to invoke.
  t.field("tonttuPrefab", &tonttuSpawner::tonttuPrefab)
      .field("SpawnPoint1", &tonttuSpawner::SpawnPoint1)
      .field("SpawnPoint2", &tonttuSpawner::SpawnPoint2)
      .operation("SpawnTonttu1", &tonttuSpawner::SpawnTonttu1)
      .operation("SpawnTonttu2", &tonttuSpawner::SpawnTonttu2);
}

}  // namespace lumora
