/*
 * Hides the track-2 lock icon once the store says the track is unlocked; the rule comes from
 * MapMenu's secondMapUnlocked, so icon and selection agree, and an icon that is not set is
 * skipped.
 */
#include "garage/lukkoMapScript.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "garage/MapMenu.h"

namespace lumora {

template <class Track>
void lukkoMapScriptT<Track>::mapShopAukee() {
  if (!secondMapUnlocked(world().store())) return;
  if (GameObject* icon = lukko.get()) icon->setActive(false);
}

template <class Track>
void lukkoMapScriptT<Track>::describe(TypeBuilder<lukkoMapScriptT>& t) {
  t.field("lukko", &lukkoMapScriptT::lukko)
      .field("MappiNappi", &lukkoMapScriptT::MappiNappi)
      .operation("mapShopAukee", &lukkoMapScriptT::mapShopAukee);
}

template class lukkoMapScriptT<Track1>;
template class lukkoMapScriptT<Track2>;

}  // namespace lumora
