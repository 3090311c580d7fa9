/*
 * Moves a car forward on each fixed step and turns it by two inputs added together: the horizontal
 * axis and a steering value ramped by two direction flags. start() looks up the objects that
 * fixedUpdate() reads later, so it has to run first. Once the speed settings report play at a
 * level from 1 to 4, one coroutine starts and keeps raising extravauhti, which scales both the
 * forward speed and the turning.
 */
#include "core/BasicCar.h"

#include "core/SpeedSettings.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/GraphicsLevel.h"

namespace lumora {

template <class Track>
void BasicCarT<Track>::start() {
  SpeedNumber = find("SpeedNumber");
  SettingsMenu = find("SettingsButton");
  auto* settings = SettingsMenu.template get<GraphicsLevel>();
  if (!settings) return;
  if (settings->isHigh == 1) {
    // The lights go off when isHigh is 1; a car with no lights assigned is left alone.
    if (GameObject* lights = autonValot.get()) lights->setActive(false);
  }
}

template <class Track>
void BasicCarT<Track>::fixedUpdate() {
  const float dt = world().time().deltaTime;
  const float k = kääntymisNopeus;

  horizontalInput = world().input().axis("Horizontal");

  // The arrows ramp the steering by one step per fixed step; a reversal jumps to the first
  // step of the new side; both arrows or none straighten it, but never a remainder below k.
  if (oikealle && !vasemmalle) {
    if (Steering < 0) {
      Steering = k;
    } else if (Steering < 100) {
      Steering += k;
    }
  } else if (vasemmalle && !oikealle) {
    if (Steering > 0) {
      Steering = -k;
    } else if (Steering > -100) {
      Steering -= k;
    }
  } else if (Steering <= -k || Steering >= k) {
    SuoristaOhjaus();
  }

  // Moved before it is turned, so this step still follows the old heading.
  transform().translate(Vec3::forward() * dt * speed * extravauhti, Space::Self);
  transform().rotate(Vec3::up(), dt * (horizontalInput * ((turnSpeed * extravauhti) * 0.25f)), Space::Self);
  // Steering counts in hundredths: 100 turns as fast as a full axis, -50 half as fast the other
  // way.
  transform().rotate(Vec3::up(), dt * (((turnSpeed * extravauhti) * 0.25f * Steering) / 100.0f), Space::Self);

  auto* level = SpeedNumber.template get<SpeedSettingsT<Track>>();
  if (!level) return;
  // At most one sequence per car: the first match sets `playing`.
  for (int L = 1; L <= 4; ++L) {
    // The exact float comparison works for whole levels; a value such as 2.5 starts nothing.
    if (level->playing && !playing && level->vaikeustaso == static_cast<float>(L)) {
      // Set before the routine starts, as its loop runs only while this is true.
      playing = true;
      startRoutine(sequenceOfLevel(L));
    }
  }
}

template <class Track>
Routine BasicCarT<Track>::sequenceOfLevel(int L) {
  switch (L) {
    case 1:
      return vauhtilisaaja1();
    case 2:
      return vauhtilisaaja2();
    case 3:
      return vauhtilisaaja3();
    default:
      return vauhtilisaaja4();
  }
}

// The second test sees the first one's result, so the caller's check for at least k matters: with
// k = 3, a 2 would go to -1 and back to 2.
template <class Track>
void BasicCarT<Track>::SuoristaOhjaus() {
  const float k = kääntymisNopeus;
  if (Steering > 0) Steering -= k;
  if (Steering < 0) Steering += k;
}

template <class Track>
Routine BasicCarT<Track>::vauhtilisaaja1() {
  return vauhtilisaaja(0.04f);
}
template <class Track>
Routine BasicCarT<Track>::vauhtilisaaja2() {
  return vauhtilisaaja(0.07f);
}
template <class Track>
Routine BasicCarT<Track>::vauhtilisaaja3() {
  return vauhtilisaaja(0.125f);
}
template <class Track>
Routine BasicCarT<Track>::vauhtilisaaja4() {
  return vauhtilisaaja(0.25f);
}

template <class Track>
Routine BasicCarT<Track>::vauhtilisaaja(float increment) {
  while (playing) {
    // The first increment comes before any wait; `playing` is looked at again after each one.
    extravauhti += increment;
    co_await wait(0.1f);
  }
}

template <class Track>
void BasicCarT<Track>::describe(TypeBuilder<BasicCarT>& t) {
  t.field("extravauhti", &BasicCarT::extravauhti)
      .field("speed", &BasicCarT::speed)
      .field("turnSpeed", &BasicCarT::turnSpeed)
      .field("horizontalInput", &BasicCarT::horizontalInput)
      .field("Steering", &BasicCarT::Steering)
      .field("oikealle", &BasicCarT::oikealle)
      .field("vasemmalle", &BasicCarT::vasemmalle)
      .field("autonValot", &BasicCarT::autonValot);
}

// The member bodies are in this .cpp, so another track type needs its own line here to link.
template class BasicCarT<Track1>;
template class BasicCarT<Track2>;

}  // namespace lumora
