/*
 * Turns one trigger entry into a stored count, points and an effect, then lets update run the spin
 * and the burst; hasExploded is the latch that hands control from one to the other.
 */
#include "track/tonttuNearmiss.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "progress/Score.h"
#include "progress/UnlockRules.h"

namespace lumora {

void tonttuNearmiss::onTriggerEnter(Collider& /*other*/) {
  if (hasExploded) return;

  SaveStore& store = world().store();
  hittedElvesSave = savedCount(store, "nearMisses") + 1;
  store.writeFloat("nearMisses", hittedElvesSave);

  pistelaskuri = world().find("Score");
  auto* score = pistelaskuri.get<Score2>();
  if (!score) return;
  score->pisteet = score->pisteet + 100;

  if (!placeCopyAt(world(), nearmissEffect, splatPoint)) return;

  // Set last, so update starts the spin only after the score was found and the effect was placed.
  hasExploded = true;
}

void tonttuNearmiss::update() {
  if (!hasExploded) return;
  GameObject* point = splatPoint.get();
  if (!point) return;

  point->transform().rotate(Vec3::up(), kSpinDegrees, Space::World);
  explodeLaskuri = explodeLaskuri + 1;
  // The count goes up before this test: 120 still returns and 121 goes on, after 121 turns of 15
  // degrees, 1815 in all, or five full turns and 15 degrees.
  if (explodeLaskuri <= kBurstAfter) return;

  // The burst and the removal are one step: an elf without its burst or its root is left
  // spinning rather than bursting again in every frame.
  if (!kokoTonttu || !placeCopyAt(world(), splatEffect, splatPoint)) return;
  world().destroy(kokoTonttu);
}

void tonttuNearmiss::describe(TypeBuilder<tonttuNearmiss>& t) {
  t.field("splatEffect", &tonttuNearmiss::splatEffect)
      .field("nearmissEffect", &tonttuNearmiss::nearmissEffect)
      .field("splatPoint", &tonttuNearmiss::splatPoint)
      .field("kokoTonttu", &tonttuNearmiss::kokoTonttu)
      .field("hasExploded", &tonttuNearmiss::hasExploded);
}

}  // namespace lumora
