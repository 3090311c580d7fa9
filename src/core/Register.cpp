/*
 * Enters the core components in the registry by name; registerTwins takes the class template
 * itself, not one track's instance, so a single line serves each pair.
 */
#include "core/BasicCar.h"
#include "core/EngineSound.h"
#include "core/PlayerController.h"
#include "core/SpeedSettings.h"
#include "core/touchControls.h"
#include "engine/scene/Registry.h"
#include "game/Components.h"

namespace lumora {

void registerCoreComponents(Registry& registry) {
  registerTwins<BasicCarT>(registry, "BasicCar");
  registerTwins<EngineSoundT>(registry, "EngineSound");
  registerTwins<SpeedSettingsT>(registry, "SpeedSettings");
  registerTwins<touchControlsT>(registry, "touchControls");
  registerTwins<PlayerControllerT>(registry, "PlayerController");
}

}  // namespace lumora
