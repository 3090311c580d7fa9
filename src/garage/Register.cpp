#include "game/Components.h"
#include "garage/CarSpawner.h"
#include "garage/ShopMenu.h"
#include "garage/lukkoScript.h"
#include "platform/scene/Registry.h"

namespace lumora {

void registerGarageComponents(Registry& registry) {
  registerTwins<ShopMenuT>(registry, "ShopMenu");
  registerTwins<lukkoScriptT>(registry, "lukkoScript");
  registerTwins<CarSpawnerT>(registry, "CarSpawner");
}

}  // namespace lumora
