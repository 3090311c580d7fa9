/*
 * Keeps a car in the scene through a two-step cycle. When no car is found, update matches the
 * shop's selection to a car number and schedules that car's operation by name; the operation then
 * calls spawn, which copies the template. Spawning links the two: update sets it and spawn clears
 * it, so at most one creation is pending.
 */
#include "garage/CarSpawner.h"

#include <array>

#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"
#include "garage/ShopMenu.h"
#include "progress/UnlockRules.h"

namespace lumora {
namespace {

/// The scene's names for the six template fields.
template <class Track>
struct SpawnerTraits;

template <>
struct SpawnerTraits<Track1> {
  static constexpr std::array<const char*, kCarCount> prefabFields = {"auto1Prefab", "auto2Prefab", "auto3Prefab",
                                                                      "auto4Prefab", "auto5Prefab", "auto6Prefab"};
};

template <>
struct SpawnerTraits<Track2> {
  static constexpr std::array<const char*, kCarCount> prefabFields = {"auto7Prefab",  "auto8Prefab",  "auto9Prefab",
                                                                      "auto10Prefab", "auto11Prefab", "auto12Prefab"};
};

constexpr std::array<const char*, kCarCount> kSpawnOperations = {"SpawnAuto1", "SpawnAuto2", "SpawnAuto3",
                                                                 "SpawnAuto4", "SpawnAuto5", "SpawnAuto6"};

}  // namespace

template <class Track>
void CarSpawnerT<Track>::update() {
  // The copy is recognised by name alone, so a template whose top object is not called "auto"
  // would be placed again and again.
  if (find("auto(Clone)") || Spawning) return;
  // Without the shop there is no selection, and no car to place.
  auto* shop = shopMenu.get<ShopMenuT<Track>>();
  if (!shop) return;
  for (int car = 1; car <= kCarCount; ++car) {
    // Only a whole number from 1 to 6 matches; 0 or 2.5 runs through the loop and schedules
    // nothing.
    if (shop->selectedCar != static_cast<float>(car)) continue;
    // The shop's start keeps a saved number in selectedCar even when that car is locked, so the
    // rule is tested again here.
    if (!carUnlocked<Track>(static_cast<float>(car), world().store())) continue;
    // Car 3 takes entry 2, "SpawnAuto3", which calls spawn(3); the car is fixed now, not when the
    // call runs.
    invoke(kSpawnOperations[car - 1], 1);
    Spawning = true;
    return;
  }
}

template <class Track>
void CarSpawnerT<Track>::spawn(int car) {
  const TemplateRef* prefabs[] = {&carPrefab1, &carPrefab2, &carPrefab3, &carPrefab4, &carPrefab5, &carPrefab6};
  // There is no range check: `car` must be 1 to 6, as the SpawnAuto operations pass it.
  const TemplateRef& prefab = *prefabs[car - 1];
  // A car without a template or a scene without a spawn point makes nothing, but the spawner
  // goes back to idle, so choosing another car in the shop still brings one.
  Spawning = false;
  if (!placeCopyAt(world(), prefab, autoSpawnPoint)) return;
  if (ParticleSystem* puff = SpawnPosaus.get()) puff->play();
}

template <class Track>
void CarSpawnerT<Track>::SpawnAuto1() {
  spawn(1);
}
template <class Track>
void CarSpawnerT<Track>::SpawnAuto2() {
  spawn(2);
}
template <class Track>
void CarSpawnerT<Track>::SpawnAuto3() {
  spawn(3);
}
template <class Track>
void CarSpawnerT<Track>::SpawnAuto4() {
  spawn(4);
}
template <class Track>
void CarSpawnerT<Track>::SpawnAuto5() {
  spawn(5);
}
template <class Track>
void CarSpawnerT<Track>::SpawnAuto6() {
  spawn(6);
}

template <class Track>
void CarSpawnerT<Track>::describe(TypeBuilder<CarSpawnerT>& t) {
  const auto& names = SpawnerTraits<Track>::prefabFields;
  // Entry 0 names car 1's template, so "auto1Prefab" on track 1 and "auto7Prefab" on track 2 both
  // fill carPrefab1. The operations take their names from the table update schedules from, which
  // keeps the two in step.
  t.field("shopMenu", &CarSpawnerT::shopMenu)
      .field("autoSpawnPoint", &CarSpawnerT::autoSpawnPoint)
      .field(names[0], &CarSpawnerT::carPrefab1)
      .field(names[1], &CarSpawnerT::carPrefab2)
      .field(names[2], &CarSpawnerT::carPrefab3)
      .field(names[3], &CarSpawnerT::carPrefab4)
      .field(names[4], &CarSpawnerT::carPrefab5)
      .field(names[5], &CarSpawnerT::carPrefab6)
      .field("SpawnPosaus", &CarSpawnerT::SpawnPosaus)
      .operation(kSpawnOperations[0], &CarSpawnerT::SpawnAuto1)
      .operation(kSpawnOperations[1], &CarSpawnerT::SpawnAuto2)
      .operation(kSpawnOperations[2], &CarSpawnerT::SpawnAuto3)
      .operation(kSpawnOperations[3], &CarSpawnerT::SpawnAuto4)
      .operation(kSpawnOperations[4], &CarSpawnerT::SpawnAuto5)
      .operation(kSpawnOperations[5], &CarSpawnerT::SpawnAuto6);
}

template class CarSpawnerT<Track1>;
template class CarSpawnerT<Track2>;

}  // namespace lumora
