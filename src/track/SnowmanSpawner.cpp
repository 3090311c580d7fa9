/*
 * Draws a spawn point in update and leaves the placing to one of three delayed calls, which all
 * end in spawnAt.
 */
#include "track/SnowmanSpawner.h"

#include "engine/random/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"

namespace lumora {

void SnowmanSpawner::update() {
  // Until the delayed call runs there is still no "lumiukko" to find; without the flag each frame
  // would schedule another snowman.
  if (world().find("lumiukko") || Spawning) return;
  Random& random = world().random();
  int n = random.range(0, 3);
  Spawning = true;
  SpawnpointNumber = static_cast<float>(n);
  // The calls count from 1 and the draw from 0, so n = 2 leads to SpawnUkko3. One branch matches,
  // so one delay is drawn for each placement.
  if (n == 0) invoke("SpawnUkko1", static_cast<float>(random.range(5, 10)));
  if (n == 1) invoke("SpawnUkko2", static_cast<float>(random.range(5, 10)));
  if (n == 2) invoke("SpawnUkko3", static_cast<float>(random.range(5, 10)));
}

// The point comes from whichever call runs; SpawnpointNumber is not read here and serves the saved
// state.
void SnowmanSpawner::spawnAt(const ObjectRef& pointRef) {
  // A missing template or spawn point ends the placement here: the spawner stays scheduled.
  if (placeCopyAt(world(), UkkoPrefab, pointRef)) Spawning = false;
}

void SnowmanSpawner::SpawnUkko1() { spawnAt(SpawnPoint1); }
void SnowmanSpawner::SpawnUkko2() { spawnAt(SpawnPoint2); }
void SnowmanSpawner::SpawnUkko3() { spawnAt(SpawnPoint3); }

void SnowmanSpawner::describe(TypeBuilder<SnowmanSpawner>& t) {
  t.field("UkkoPrefab", &SnowmanSpawner::UkkoPrefab)
      .field("SpawnPoint1", &SnowmanSpawner::SpawnPoint1)
      .field("SpawnPoint2", &SnowmanSpawner::SpawnPoint2)
      .field("SpawnPoint3", &SnowmanSpawner::SpawnPoint3)
      .operation("SpawnUkko1", &SnowmanSpawner::SpawnUkko1)
      .operation("SpawnUkko2", &SnowmanSpawner::SpawnUkko2)
      .operation("SpawnUkko3", &SnowmanSpawner::SpawnUkko3);
}

}  // namespace lumora
