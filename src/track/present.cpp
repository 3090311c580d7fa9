#include "track/present.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "progress/Score.h"
#include "progress/UnlockRules.h"

namespace lumora {

void present::onTriggerEnter(Collider& /*other*/) {
  if (hasExploded) return;

  SaveStore& store = world().store();
  presentSave = savedCount(store, "presentsCollected") + 1;
  store.writeFloat("presentsCollected", presentSave);

  pistelaskuri = world().find("Score");
  auto* score = pistelaskuri.get<Score2>();
  if (!score) return;
  score->pisteet = score->pisteet + 100;

  // The effect and the removal are one step: a present whose effect or placement is missing
  // stays where it is.
  if (!placeCopyAt(world(), splatEffect, splatEffectKohta)) return;
  world().destroy(gameObject());

  hasExploded = true;
}

void present::describe(TypeBuilder<present>& t) {
  t.field("splatEffect", &present::splatEffect).field("splatEffectKohta", &present::splatEffectKohta);
}

}  // namespace lumora
