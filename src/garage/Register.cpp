/*
 * Enters the garage components in the registry under their scene names; registerTwins is given the
 * class template itself, not one track's version, so a new component needs its include and one
 * line here.
 */
#include "engine/scene/Registry.h"
#include "game/Components.h"
#include "garage/CarSpawner.h"
#include "garage/MapMenu.h"
#include "garage/ShopMenu.h"
#include "garage/giftScript.h"
#include "garage/lukkoMapScript.h"
#include "garage/lukkoScript.h"

namespace lumora {

void registerGarageComponents(Registry& registry) {
  registerTwins<ShopMenuT>(registry, "ShopMenu");
  registerTwins<lukkoScriptT>(registry, "lukkoScript");
  registerTwins<CarSpawnerT>(registry, "CarSpawner");
  registerTwins<MapMenuT>(registry, "MapMenu");
  registerTwins<lukkoMapScriptT>(registry, "lukkoMapScript");
  registerTwins<giftScriptT>(registry, "giftScript");
}

}  // namespace lumora
