#pragma once
// Puts the selected car at the start whenever none is in the scene: every frame it looks for
// "auto(Clone)"; when there is none and the car selected in the shop is unlocked, it makes a
// copy of that car's template at the spawn point one second later, with a puff of particles.
// The shop's tuhoaAuto plays the same puff when it removes a car. Track 1: CarSpawner (templates
// auto1Prefab..auto6Prefab); track 2: CarSpawner2 (auto7Prefab..auto12Prefab).

#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class CarSpawnerT : public Component {
 public:
  ObjectRef shopMenu;        ///< the object carrying the shop, whose selectedCar says which car to place
  ObjectRef autoSpawnPoint;  ///< the spawn point; a new car takes its position and rotation when made
  // The templates of cars 1 to 6, whose top objects are named "auto". The scene names them
  // auto1Prefab..auto6Prefab on track 1 and auto7Prefab..auto12Prefab on track 2.
  TemplateRef carPrefab1;           ///< template of car 1 (auto1Prefab / auto7Prefab)
  TemplateRef carPrefab2;           ///< template of car 2 (auto2Prefab / auto8Prefab)
  TemplateRef carPrefab3;           ///< template of car 3 (auto3Prefab / auto9Prefab)
  TemplateRef carPrefab4;           ///< template of car 4 (auto4Prefab / auto10Prefab)
  TemplateRef carPrefab5;           ///< template of car 5 (auto5Prefab / auto11Prefab)
  TemplateRef carPrefab6;           ///< template of car 6 (auto6Prefab / auto12Prefab)
  Ref<ParticleSystem> SpawnPosaus;  ///< the puff played when a car is made, and when the shop removes one

  void update() override;
  static void describe(TypeBuilder<CarSpawnerT>& t);

 private:
  // Run only as the delayed calls "SpawnAuto1".."SpawnAuto6" that update schedules.
  void SpawnAuto1();
  void SpawnAuto2();
  void SpawnAuto3();
  void SpawnAuto4();
  void SpawnAuto5();
  void SpawnAuto6();
  /// Makes car `car` at the spawn point, goes back to idle and plays the puff.
  void spawn(int car);

  bool Spawning = false;  ///< a creation is scheduled and has not run yet
};

extern template class CarSpawnerT<Track1>;
extern template class CarSpawnerT<Track2>;

using CarSpawner = CarSpawnerT<Track1>;
using CarSpawner2 = CarSpawnerT<Track2>;

}  // namespace lumora
