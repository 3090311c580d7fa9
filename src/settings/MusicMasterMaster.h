#pragma once
// Placed in each track scene: when the scene starts it makes the two objects that exist once per
// launch, the music object (a copy of `MusicMaster`, carrying MusicScript) and the transition
// object (a copy of `TransitionMaster`, carrying fadeInOut), each only if no object of its
// "(Clone)" name is found. Both keep themselves alive across scene loads, so only the first scene
// of a launch makes them; later scenes find them and make nothing.
//
// The copies stand where `MusicMasterMasterLocation` stands. A creation that lacks its template
// or the location ends the step there: what was made before stays.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class MusicMasterMaster : public Component {
 public:
  TemplateRef MusicMaster;              ///< template of the music object, top object named "MusicMaster"
  TemplateRef TransitionMaster;         ///< template of the transition object, top object named "TransitionMaster"
  ObjectRef MusicMasterMasterLocation;  ///< the scene point whose position and rotation both copies take

  void start() override;
  static void describe(TypeBuilder<MusicMasterMaster>& t);

 private:
  /// Makes a copy of `tmpl` at the location unless `cloneName` is found; false when it could not.
  bool ensure(const char* cloneName, const TemplateRef& tmpl);
};

}  // namespace lumora
