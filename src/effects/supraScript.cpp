/*
 * Runs a repeating cycle on two frame counters: update counts up to the bang, and paukahtaa times
 * it and sets both counters for the next round.
 */
#include "effects/supraScript.h"

#include "engine/random/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace lumora {

void supraScript::awake() {
  if (GameObject* bang = paukku.get()) bang->setActive(false);
}

void supraScript::update() {
  laskuri += 1;
  if (laskuri > 1000) paukahtaa();
}

void supraScript::paukahtaa() {
  GameObject* bang = paukku.get();
  if (!bang) return;
  bang->setActive(true);
  laskuri2 += 1;
  if (laskuri2 > 100) {
    const int pause = world().random().range(0, 500);
    laskuri2 = 0;
    // A draw of 300 leaves 701 frames until the count passes 1000 again.
    laskuri = static_cast<float>(pause);
    bang->setActive(false);
  }
}

void supraScript::describe(TypeBuilder<supraScript>& t) { t.field("paukku", &supraScript::paukku); }

}  // namespace lumora
