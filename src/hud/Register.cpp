/*
 * Enters the HUD components in the registry under their scene names: those with a version per
 * track go through registerTwins, while risingLabel and howToPlay are plain classes added once
 * each.
 */
#include "engine/scene/Registry.h"
#include "game/Components.h"
#include "hud/boardScreen.h"
#include "hud/howToPlay.h"
#include "hud/resultCard.h"
#include "hud/risingLabel.h"
#include "hud/runHud.h"
#include "hud/shopMarker.h"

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
