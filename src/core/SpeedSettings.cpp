#include "core/SpeedSettings.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/touchControls.h"
#include "effects/shake.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "engine/ui/NumberText.h"

namespace lumora {

namespace {
constexpr const char* kLevelKey = "vaikeus";  // shared by both tracks

/// The level a saved value stands for: nothing saved (0) is level 2, and anything else that is no
/// level (only a changed or damaged store holds one) is the nearest level. Used as it stands, a
/// run at such a level would never speed up or end, and a level that is not whole could never be
/// stepped back to one that is.
float levelOf(float saved) {
  if (saved == 0 || std::isnan(saved)) return 2;
  return std::round(std::clamp(saved, 1.0f, 4.0f));
}
}  // namespace

template <class Track>
void SpeedSettingsT<Track>::start() {
  Shake = find("LUMORA");
  vaikeustaso = levelOf(world().store().readFloat(kLevelKey));
}

template <class Track>
void SpeedSettingsT<Track>::fixedUpdate() {
  setText(vaikeustasoTeksti, numberText(vaikeustaso));
  // A steering control going down starts a run as Play does; one held since the last run does
  // not start the next, so a player still steering out of a crash waits for the new car.
  const Input& in = world().input();
  constexpr Key starts[] = {Key::Space, Key::Return, Key::Left, Key::Right};
  if (std::any_of(std::begin(starts), std::end(starts), [&](Key k) { return in.keyDown(k); })) playButton();
}

template <class Track>
bool SpeedSettingsT<Track>::menuOpen() const {
  return std::any_of(menuScreens.begin(), menuScreens.end(), [](const ObjectRef& screen) {
    const GameObject* s = screen.get();
    return s && s->shown();
  });
}

template <class Track>
void SpeedSettingsT<Track>::playButton() {
  if (playing || menuOpen()) return;
  // A car that crashed this frame is still found until the frame ends, but stands ready no more.
  GameObject* car = find("auto(Clone)").get();
  if (!car || car->destroyed()) return;
  playing = true;
  if (AudioSource* sound = buttonSound2.get()) sound->play();
  // Both tracks' run start switches the track-1 shake on "LUMORA".
  auto* cameraShake = Shake.template get<shake>();
  if (!cameraShake) return;
  cameraShake->shakeOn = 1;
  if (auto* arrows = touchControls.get()) arrows->pelistarttaa();
}

template <class Track>
void SpeedSettingsT<Track>::vaikeusYlös() {
  if (!(vaikeustaso < 4) || playing) return;
  vaikeustaso += 1;
  if (AudioSource* sound = buttonSound.get()) sound->play();
  world().store().writeFloat(kLevelKey, vaikeustaso);
}

template <class Track>
void SpeedSettingsT<Track>::vaikeusAlas() {
  if (!(vaikeustaso > 1) || playing) return;
  vaikeustaso -= 1;
  if (AudioSource* sound = buttonSound.get()) sound->play();
  world().store().writeFloat(kLevelKey, vaikeustaso);
}

template <class Track>
void SpeedSettingsT<Track>::describe(TypeBuilder<SpeedSettingsT>& t) {
  t.field("vaikeustasoTeksti", &SpeedSettingsT::vaikeustasoTeksti)
      .field("buttonSound", &SpeedSettingsT::buttonSound)
      .field("buttonSound2", &SpeedSettingsT::buttonSound2)
      .field("vaikeustaso", &SpeedSettingsT::vaikeustaso)
      .field("playing", &SpeedSettingsT::playing)
      .field("touchControls", &SpeedSettingsT::touchControls)
      .field("menuScreens", &SpeedSettingsT::menuScreens)
      .operation("vaikeusYlös", &SpeedSettingsT::vaikeusYlös)
      .operation("vaikeusAlas", &SpeedSettingsT::vaikeusAlas)
      .operation("playButton", &SpeedSettingsT::playButton);
}

template class SpeedSettingsT<Track1>;
template class SpeedSettingsT<Track2>;

}  // namespace lumora
