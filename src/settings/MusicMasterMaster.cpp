/*
 * At scene start, runs one find-or-copy step for the music object, then the same step for the
 * transition object.
 */
#include "settings/MusicMasterMaster.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"

namespace lumora {

void MusicMasterMaster::start() {
  if (!ensure("MusicMaster(Clone)", MusicMaster)) return;
  ensure("TransitionMaster(Clone)", TransitionMaster);
}

bool MusicMasterMaster::ensure(const char* cloneName, const TemplateRef& tmpl) {
  // Finding the object counts as success, so start() still goes on to the transition object.
  if (find(cloneName)) return true;
  // The copy is not given `cloneName` here; its own name must match for later lookups.
  return placeCopyAt(world(), tmpl, MusicMasterMasterLocation);
}

void MusicMasterMaster::describe(TypeBuilder<MusicMasterMaster>& t) {
  t.field("MusicMaster", &MusicMasterMaster::MusicMaster)
      .field("TransitionMaster", &MusicMasterMaster::TransitionMaster)
      .field("MusicMasterMasterLocation", &MusicMasterMaster::MusicMasterMasterLocation);
}

}  // namespace lumora
