#include "settings/MusicMasterMaster.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace lumora {

void MusicMasterMaster::start() {
  if (!ensure("MusicMaster(Clone)", MusicMaster)) return;
  ensure("TransitionMaster(Clone)", TransitionMaster);
}

bool MusicMasterMaster::ensure(const char* cloneName, const TemplateRef& tmpl) {
  if (find(cloneName)) return true;
  GameObject* location = MusicMasterMasterLocation.get();
  if (!tmpl || !location) return false;
  world().instantiate(tmpl, location->transform().position(), location->transform().rotation());
  return true;
}

void MusicMasterMaster::describe(TypeBuilder<MusicMasterMaster>& t) {
  t.field("MusicMaster", &MusicMasterMaster::MusicMaster)
      .field("TransitionMaster", &MusicMasterMaster::TransitionMaster)
      .field("MusicMasterMasterLocation", &MusicMasterMaster::MusicMasterMasterLocation);
}

}  // namespace lumora
