/*
 * Runs a fade as two animator triggers with a timed wait between them, looking the animator up
 * afresh for each.
 */
#include "effects/fadeInOut.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace lumora {

void fadeInOut::start() {
  gameObject().keepAcrossScenes();
  startRoutine(StartTimer());
}

Routine fadeInOut::StartTimer() {
  co_await wait(2.0f);
  FirstStart = false;
}

bool fadeInOut::findCrossfade() {
  transitionObject = find("Crossfade");
  Animator* animator = transitionObject.get<Animator>();
  // Both members are overwritten on failure too, so no animator of an earlier scene stays
  // referenced.
  transition = animator ? Ref<Animator>(transitionObject, animator) : Ref<Animator>();
  return animator != nullptr;
}

bool fadeInOut::LoadLevel() {
  // The lookup has to succeed before the routine starts, since LevelLoads() uses `transition` for
  // its first trigger without a check.
  if (!findCrossfade()) return false;
  startRoutine(LevelLoads());
  return true;
}

Routine fadeInOut::LevelLoads() {
  transition->SetTrigger("Start");
  co_await wait(static_cast<float>(transitiontime));
  // The "Crossfade" of the scene loaded meanwhile; the one of the first step went with its scene.
  if (!findCrossfade()) co_return;
  transition->SetTrigger("End");
}

void fadeInOut::describe(TypeBuilder<fadeInOut>& t) {
  t.field("transitiontime", &fadeInOut::transitiontime)
      .field("FirstStart", &fadeInOut::FirstStart)
      .operation("LoadLevel", &fadeInOut::loadLevelOperation);
}

}  // namespace lumora
