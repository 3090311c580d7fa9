/*
 * Hides the lock icons of unlocked cars by running the rule the shop and the spawner use,
 * carUnlocked, over cars 2 to 6.
 */
#include "garage/lukkoScript.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "progress/UnlockRules.h"

namespace lumora {

template <class Track>
void lukkoScriptT<Track>::shopAukee() {
  // Car 1 has no lock, so the table starts at car 2: car 2 uses entry 0 and car 6 entry 4. A
  // higher kCarCount needs more entries here.
  const ObjectRef* locks[] = {&lukko2, &lukko3, &lukko4, &lukko5, &lukko6};
  for (int car = 2; car <= kCarCount; ++car) {
    if (!carUnlocked<Track>(static_cast<float>(car), world().store())) continue;
    // An icon the scene did not give has nothing to hide; the other cars are still tested.
    if (GameObject* icon = locks[car - 2]->get()) icon->setActive(false);
  }
}

template <class Track>
void lukkoScriptT<Track>::describe(TypeBuilder<lukkoScriptT>& t) {
  t.field("lukko2", &lukkoScriptT::lukko2)
      .field("lukko3", &lukkoScriptT::lukko3)
      .field("lukko4", &lukkoScriptT::lukko4)
      .field("lukko5", &lukkoScriptT::lukko5)
      .field("lukko6", &lukkoScriptT::lukko6)
      .field("Shoppi", &lukkoScriptT::Shoppi)
      .operation("shopAukee", &lukkoScriptT::shopAukee);
}

template class lukkoScriptT<Track1>;
template class lukkoScriptT<Track2>;

}  // namespace lumora
