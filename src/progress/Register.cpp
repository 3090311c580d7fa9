/*
 * Passes the score and unlock-notice templates, which take a track as parameter, to registerTwins
 * with their base names.
 */
#include "engine/scene/Registry.h"
#include "game/Components.h"
#include "progress/Score.h"
#include "progress/unlockNotifScript.h"

namespace lumora {

void registerProgressComponents(Registry& registry) {
  registerTwins<ScoreT>(registry, "Score");
  registerTwins<unlockNotifScriptT>(registry, "unlockNotifScript");
}

}  // namespace lumora
