/*
 * Enters the settings components in the registry passed in, each under a text name.
 */
#include "engine/scene/Registry.h"
#include "game/Components.h"
#include "settings/MusicMasterMaster.h"
#include "settings/MusicScript.h"
#include "settings/SettingsMenu.h"
#include "settings/boardSwitch.h"
#include "settings/keyBindings.h"
#include "settings/languageSwitch.h"
#include "settings/resolutionMarks.h"

namespace lumora {

void registerSettingsComponents(Registry& registry) {
  // SettingsMenuT is a template over the track, so it goes through registerTwins; the classes
  // below take no track and get one entry each.
  registerTwins<SettingsMenuT>(registry, "SettingsMenu");
  registry.add<MusicScript>("MusicScript");
  registry.add<MusicMasterMaster>("MusicMasterMaster");
  registry.add<boardSwitch>("boardSwitch");
  registry.add<resolutionMarks>("resolutionMarks");
  registry.add<keyBindings>("keyBindings");
  registry.add<languageSwitch>("languageSwitch");
}

}  // namespace lumora
