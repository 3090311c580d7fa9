#include "game/Components.h"
#include "hud/boardScreen.h"
#include "hud/howToPlay.h"
#include "hud/resultCard.h"
#include "hud/risingLabel.h"
#include "hud/runHud.h"
#include "hud/shopMarker.h"
#include "platform/scene/Registry.h"

namespace lumora {

void registerHudComponents(Registry& registry) {
  registerTwins<runHudT>(registry, "runHud");
  registerTwins<resultCardT>(registry, "resultCard");
  registerTwins<shopMarkerT>(registry, "shopMarker");
  registry.add<risingLabel>("risingLabel");
  registerTwins<boardScreenT>(registry, "boardScreen");
  registry.add<howToPlay>("howToPlay");
}

}  // namespace lumora
