/*
 * Gives the registry each track component's type with the name it goes by there.
 */
#include "engine/scene/Registry.h"
#include "game/Components.h"
#include "track/PresentSpawner.h"
#include "track/SnowmanSpawner.h"
#include "track/posahtaa.h"
#include "track/present.h"
#include "track/snowman.h"
#include "track/tonttu.h"
#include "track/tonttuNearmiss.h"
#include "track/tonttuSpawner.h"

namespace lumora {

void registerTrackComponents(Registry& registry) {
  // These two are templates over the track, so the template itself is handed over with one base
  // name instead of a finished type.
  registerTwins<posahtaaT>(registry, "posahtaa");
  registerTwins<snowmanT>(registry, "snowman");
  registry.add<present>("present");
  registry.add<tonttu>("tonttu");
  registry.add<tonttuNearmiss>("tonttuNearmiss");
  registry.add<PresentSpawner>("PresentSpawner");
  registry.add<SnowmanSpawner>("SnowmanSpawner");
  registry.add<tonttuSpawner>("tonttuSpawner");
}

}  // namespace lumora
