#include "track/tonttu.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "progress/UnlockRules.h"
#include "track/tonttuNearmiss.h"

namespace lumora {

void tonttu::onTriggerEnter(Collider& /*other*/) {
  if (hasExploded) return;

  SaveStore& store = world().store();
  hittedElvesSave = savedCount(store, "hittedElves") + 1;
  store.writeFloat("hittedElves", hittedElvesSave);

  auto* nearmiss = tonttuNearmissObject.get<tonttuNearmiss>();
  if (!nearmiss) return;
  if (!nearmiss->hasExploded) {
    // The splat and the removal are one step: an elf without its splat or its root stays.
    if (!splatEffect || !kokoTonttu) return;
    world().instantiate(splatEffect, transform().position(), transform().rotation());
    world().destroy(kokoTonttu);
  }

  // Also after a near miss, so a second contact with the spinning elf is not counted again.
  hasExploded = true;
}

void tonttu::describe(TypeBuilder<tonttu>& t) {
  t.field("splatEffect", &tonttu::splatEffect)
      .field("kokoTonttu", &tonttu::kokoTonttu)
      .field("tonttuNearmissObject", &tonttu::tonttuNearmissObject);
}

}  // namespace lumora
