#include "settings/MusicScript.h"

#include "core/SpeedSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"

namespace lumora {
namespace {

constexpr const char* kChoiceKey = "musaSetti";  // 0 main soundtrack, 1 alternative, 2 no music

// The sources are the template's own parts; one the template lacks has nothing to play or stop,
// and the rest of the step goes on.
void play(const Ref<AudioSource>& source) {
  if (AudioSource* s = source.get()) s->play();
}
void stop(const Ref<AudioSource>& source) {
  if (AudioSource* s = source.get()) s->stop();
}

}  // namespace

void MusicScript::start() {
  if (world().store().readFloat(kChoiceKey) != 2) play(menumusa);
  menuMusaAloitettuJoKerran = true;
  gameObject().keepAcrossScenes();
}

void MusicScript::update() {
  SpeedNumber = find("SpeedNumber");
  scene2 = find("Scene2");
  // The run flag of the current track; a scene without it leaves the music as it is.
  const bool* playing = nullptr;
  if (!scene2) {
    if (auto* speed = SpeedNumber.get<SpeedSettings>()) playing = &speed->playing;
  } else {
    if (auto* speed = SpeedNumber.get<SpeedSettings2>()) playing = &speed->playing;
  }
  if (!playing) return;

  const SaveStore& store = world().store();
  if (*playing && !pelimusasoi) {
    if (store.readFloat(kChoiceKey) == 0) {
      pelimusasoi = true;
      stop(menumusa);
      play(pelimusa);
    }
    if (!pelimusasoi && store.readFloat(kChoiceKey) == 1) {
      pelimusasoi = true;
      stop(menumusa);
      play(pelimusa2);
    }
  }
  if (*playing) return;
  if (!pelimusasoi) return;
  if (store.readFloat(kChoiceKey) == 2) return;
  pelimusasoi = false;
  menuMusaStart();
}

void MusicScript::musaStop() {
  stop(menumusa);
  stop(pelimusa2);
  stop(pelimusa);
}

void MusicScript::menuMusaStart() {
  play(menumusa);
  stop(pelimusa2);
  stop(pelimusa);
}

void MusicScript::menuMusaStartAluksi() {
  if (menuMusaAloitettuJoKerran) return;
  menuMusaStart();
}

void MusicScript::describe(TypeBuilder<MusicScript>& t) {
  t.field("pelimusa", &MusicScript::pelimusa)
      .field("pelimusa2", &MusicScript::pelimusa2)
      .field("menumusa", &MusicScript::menumusa)
      .operation("musaStop", &MusicScript::musaStop)
      .operation("menuMusaStart", &MusicScript::menuMusaStart)
      .operation("menuMusaStartAluksi", &MusicScript::menuMusaStartAluksi);
}

}  // namespace lumora
