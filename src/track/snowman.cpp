/*
 * Counts the smash in the store, then adds the points, then swaps the snowman for its effect, each
 * step relying on the one before.
 */
#include "track/snowman.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "progress/Score.h"
#include "progress/UnlockRules.h"

namespace lumora {

template <class Track>
void snowmanT<Track>::onTriggerEnter(Collider& /*other*/) {
  if (hasExploded) return;

  SaveStore& store = world().store();
  // Starts from the stored count, so both tracks add to one total: 4 becomes 5.
  snowmanSave = savedCount(store, "snowmenSmashed") + 1;
  store.writeFloat("snowmenSmashed", snowmanSave);

  pistelaskuri = world().find("Score");
  auto* score = pistelaskuri.template get<ScoreT<Track>>();
  if (!score) return;
  score->pisteet = score->pisteet + 100;

  // Without its effect the snowman stays where it is.
  if (!splatEffect) return;
  // Placed before the removal, while the snowman's own position and rotation are at hand.
  world().instantiate(splatEffect, transform().position(), transform().rotation());
  world().destroy(gameObject());

  hasExploded = true;
}

template <class Track>
void snowmanT<Track>::describe(TypeBuilder<snowmanT>& t) {
  t.field("splatEffect", &snowmanT::splatEffect).field("pistelaskuri", &snowmanT::pistelaskuri);
}

// The header declares these two extern, so this is where their code is made.
template class snowmanT<Track1>;
template class snowmanT<Track2>;

}  // namespace lumora
