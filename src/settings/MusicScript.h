#pragma once
// The one music object of a launch ("MusicMaster(Clone)"), kept alive across scene loads: menu
// music while no run is under way, the game music of the saved choice during a run, nothing for
// choice 2. The settings menu calls its three operations when the player changes the choice.

#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class MusicScript : public Component {
 public:
  ObjectRef SpeedNumber;       ///< the current scene's "SpeedNumber", looked up every frame
  Ref<AudioSource> pelimusa;   ///< game music for choice 0
  Ref<AudioSource> pelimusa2;  ///< game music for choice 1
  Ref<AudioSource> menumusa;   ///< menu music

  void musaStop();
  void menuMusaStart();
  void menuMusaStartAluksi();

  void start() override;
  void update() override;
  static void describe(TypeBuilder<MusicScript>& t);

 private:
  bool pelimusasoi = false;                ///< a game music has been started for the current run
  ObjectRef scene2;                        ///< the current scene's "Scene2" marker, none on track 1
  bool menuMusaAloitettuJoKerran = false;  ///< the menu music has been started once (true from start() on)
};

}  // namespace lumora
