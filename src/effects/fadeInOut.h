#pragma once
// The cross-fade between two scenes, on the persistent transition object
// "TransitionMaster(Clone)". LoadLevel sets the trigger "Start" on the animator of the current
// scene's "Crossfade" at once and, `transitiontime` seconds later, "End" on the "Crossfade" found
// then: by that time the caller (the track menu, which loads the new scene 0.3 s after the press)
// has replaced the scene, so the fade-in plays in the new one. The object keeps itself alive
// across scene loads, so the wait runs on through the load.
//
// A scene without a "Crossfade" that carries an animator refuses the fade at once: no trigger,
// no wait, and LoadLevel says so, so that the caller schedules no load either. One missing when
// the wait ends just gets no "End".

#include "engine/anim/Animator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class fadeInOut : public Component {
 public:
  int transitiontime = 0;  ///< whole seconds from "Start" to "End"; 1 or more, so "End" reaches the new scene
  bool FirstStart = true;  ///< true until 2 s after the first frame of the launch, then false for good

  /// Starts the fade-out now and the fade-in `transitiontime` seconds later. False (and nothing
  /// done) when the current scene has no "Crossfade" with an animator.
  bool LoadLevel();

  void start() override;
  static void describe(TypeBuilder<fadeInOut>& t);

 private:
  Routine StartTimer();
  Routine LevelLoads();
  /// Looks "Crossfade" up and keeps it and its animator; false when either is missing.
  bool findCrossfade();
  void loadLevelOperation() { LoadLevel(); }  // the operation "LoadLevel", for bindings and scripts

  ObjectRef transitionObject;  ///< the "Crossfade" found last
  Ref<Animator> transition;    ///< its animator
};

}  // namespace lumora
