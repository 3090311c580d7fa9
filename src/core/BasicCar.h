#pragma once
// The player's car. Every fixed step it drives forward along its own forward axis and turns
// about its own up axis, steered at once by the keyboard's "Horizontal" axis and by `Steering`,
// which ramps while the on-screen arrows (touchControls) hold `oikealle` or `vasemmalle`. When
// the speed level on "SpeedNumber" reports a run under way, the car starts the speed-up
// sequence of that level, which raises `extravauhti` every 0.1 s for the rest of the car's life.
// It sits on every car template; the car spawner makes the copy "auto(Clone)". Track 1:
// BasicCar; track 2: BasicCar2.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class BasicCarT : public Component {
 public:
  float extravauhti = 0;      ///< speed multiplier on the forward speed and both turn rates
  float speed = 0;            ///< forward speed at multiplier 1, units per second
  float turnSpeed = 0;        ///< full steering turns turnSpeed * 0.25 degrees per second at multiplier 1
  float horizontalInput = 0;  ///< the "Horizontal" axis as read in this fixed step, -1..1, positive right
  float Steering = 0;         ///< on-screen steering amount, nominally -100..100, positive right
  bool oikealle = false;      ///< the right arrow is held (set by touchControls)
  bool vasemmalle = false;    ///< the left arrow is held (set by touchControls)
  ObjectRef autonValot;       ///< the car's lights, hidden at the low graphics level

  void start() override;
  void fixedUpdate() override;
  static void describe(TypeBuilder<BasicCarT>& t);

 private:
  /// One straightening step of `Steering` toward 0.
  void SuoristaOhjaus();
  Routine vauhtilisaaja1();
  Routine vauhtilisaaja2();
  Routine vauhtilisaaja3();
  Routine vauhtilisaaja4();
  /// vauhtilisaaja1() .. vauhtilisaaja4() by level, 1..4.
  Routine sequenceOfLevel(int L);
  /// The body of the four speed-up sequences: `increment` added every 0.1 s while `playing`.
  Routine vauhtilisaaja(float increment);

  ObjectRef SpeedNumber;      ///< the object "SpeedNumber", which carries the speed level
  bool playing = false;       ///< a speed-up sequence has been started for this car; never cleared
  float kääntymisNopeus = 4;  ///< steering step: change of `Steering` per fixed step
  ObjectRef SettingsMenu;     ///< the object "SettingsButton", which carries the graphics level
};

using BasicCar = BasicCarT<Track1>;
using BasicCar2 = BasicCarT<Track2>;

}  // namespace lumora
