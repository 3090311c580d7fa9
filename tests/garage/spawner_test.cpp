// The car spawner: the selected car one second after the start is found empty, at the spawn
// point as it stands at creation, never while a car is in play, the car chosen when the wait
// began, and spawners whose scene lacks a part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "garage/GarageScene.h"

namespace lumora::test {
namespace {

TEST(CarSpawner, PlacesTheSelectedCarOneSecondAfterItFindsTheStartEmpty) {
  GarageRig<Track1> r;
  // Frame 1 found no car; 1 s is 50 frames of one step.
  r.frames(49);
  EXPECT_EQ(r.car(), "");
  EXPECT_EQ(r.puffs(), 0);
  r.frames(1);
  EXPECT_EQ(r.car(), "car 1");
  EXPECT_EQ(r.puffs(), 1);
  r.frames(200);
  EXPECT_EQ(r.carsInPlay(), 1) << "no second car while one is in play";
  EXPECT_EQ(r.puffs(), 1);

  // After a crash the same car comes back one second after the start is found empty.
  r.w.world->destroy(r.w.find("auto(Clone)"));
  r.frames(1);  // destroyed at the end of this frame
  r.frames(50);
  EXPECT_EQ(r.car(), "");
  r.frames(1);
  EXPECT_EQ(r.car(), "car 1");
  EXPECT_EQ(r.puffs(), 2);
}

TEST(CarSpawner, TheCarChosenWhenTheWaitBeganIsTheOneMade) {
  GarageRig<Track2> r({{"presentsCollected", 10}});
  r.frames(20);
  r.press("SelectCar2");  // no car yet, so nothing is removed
  EXPECT_EQ(r.shop().selectedCar, 2);
  r.frames(30);
  EXPECT_EQ(r.car(), "car 1");
  r.frames(200);
  EXPECT_EQ(r.carsInPlay(), 1) << "a car is in play, so the spawner waits for its removal";
  EXPECT_EQ(r.car(), "car 1");
}

TEST(CarSpawner, ReadsTheSpawnPointWhenTheCarIsMade) {
  GarageRig<Track1> r;
  Transform& point = r.w.object("SpawnPoint").transform();
  EXPECT_EQ(point.localPosition.x, 1);
  r.frames(30);
  point.localPosition = {5, 6, 7};
  point.localRotation = Quat::euler(0, -45, 0);
  r.frames(20);
  ASSERT_EQ(r.car(), "car 1");
  Transform& car = r.w.find("auto(Clone)")->transform();
  EXPECT_FLOAT_EQ(car.position().x, 5);
  EXPECT_FLOAT_EQ(car.position().y, 6);
  EXPECT_FLOAT_EQ(car.position().z, 7);
  EXPECT_NEAR(car.eulerAngles().y, 315, 1e-3);
}

TEST(CarSpawner, ASpawnerMissingAPartPlacesNothingAndRecovers) {
  struct Case {
    const char* what;
    std::string spawner;
  };
  for (
      const Case& c : std::vector<Case>{
          {"no shop",
           R"({"type": "CarSpawner", "autoSpawnPoint": "SpawnPoint", "auto1Prefab": "car1"}, {"type": "ParticleSystem"})"},
          {"no spawn point",
           R"({"type": "CarSpawner", "shopMenu": "Shop", "auto1Prefab": "car1"}, {"type": "ParticleSystem"})"},
          {"no templates",
           R"({"type": "CarSpawner", "shopMenu": "Shop", "autoSpawnPoint": "SpawnPoint"}, {"type": "ParticleSystem"})"},
      }) {
    GarageParts parts;
    parts.spawner = c.spawner;
    GarageRig<Track1> r({}, parts);
    EXPECT_NO_THROW(r.frames(200)) << c.what;
    EXPECT_EQ(r.car(), "") << c.what;
    EXPECT_EQ(r.puffs(), 0) << c.what;
  }

  // A car without a template leaves the spawner idle, so another car can still be chosen.
  GarageParts parts;
  parts.spawner = R"({"type": "CarSpawner", "shopMenu": "Shop", "autoSpawnPoint": "SpawnPoint", "auto1Prefab": "car1",
      "SpawnPosaus": "Spawner"}, {"type": "ParticleSystem"})";
  GarageRig<Track1> r({{"snowmenSmashed", 10}, {"carSave", 2}}, parts);
  r.frames(200);
  EXPECT_EQ(r.car(), "");
  r.press("SelectCar1");
  r.frames(60);
  EXPECT_EQ(r.car(), "car 1");
}

}  // namespace
}  // namespace lumora::test
