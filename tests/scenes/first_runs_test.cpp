// The real tracks against the player they are shaped for: every bend of each road is open
// enough for every car of the track at any speed, and a first-time player's runs end all round
// the lap rather than at one corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <string>
#include <vector>

#include "core/BasicCar.h"
#include "engine/road/Road.h"
#include "game/Components.h"
#include "garage/CarSpawner.h"
#include "program/Autopilot.h"
#include "program/AutopilotRun.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

/// The circle a car drives at full lock: its speed over its turn rate. Both scale with the
/// speed multiplier, so it is the same at every speed.
template <class Track>
float tightestCircle(const BasicCarT<Track>& car) {
  return car.speed / (car.turnSpeed * 0.25f * std::numbers::pi_v<float> / 180);
}

template <class Track>
void checkBends(const std::string& scene) {
  SCOPED_TRACE(scene);
  TestWorld w(registerGameComponents, LUMORA_REAL_ASSETS);
  w.world->loadSceneNow(scene);
  const Road* road = w.find("rata(Clone)").get<Road>();
  ASSERT_TRUE(road);
  const std::vector<RoadPath::Bend> bends = road->path().bends();
  ASSERT_FALSE(bends.empty());
  auto& spawner = w.component<CarSpawnerT<Track>>("CarSpawner");
  for (const TemplateRef* t : {&spawner.carPrefab1, &spawner.carPrefab2, &spawner.carPrefab3, &spawner.carPrefab4,
                               &spawner.carPrefab5, &spawner.carPrefab6}) {
    GameObject& car = w.world->instantiate(*t);
    const float circle = tightestCircle(*car.get<BasicCarT<Track>>());
    for (std::size_t i = 0; i < bends.size(); ++i) {
      SCOPED_TRACE(t->name() + ", bend " + std::to_string(i + 1));
      EXPECT_GE(bends[i].radius, 1.5f * circle) << "the centre line, against the car's circle " << circle;
      EXPECT_GE(bends[i].radius - road->width / 2, circle) << "the inner edge, against the car's circle";
    }
    w.world->destroy(car);
  }
}

TEST(FirstRuns, EveryBendIsOpenerThanEveryCarsTightestCircle) {
  checkBends<Track1>("LumoraScene");
  checkBends<Track2>("LumoraScene2");
}

// Runs of a first-time player reacting 0.15 to 0.35 s late at levels 1 and 2 end because the
// car outgrew the player, wherever that happened: no bend takes more than a third of them.
TEST(FirstRuns, NoBendTakesMoreThanAThirdOfTheCrashes) {
  for (const char* scene : {"LumoraScene", "LumoraScene2"}) {
    SCOPED_TRACE(scene);
    std::vector<int> crashes;
    int total = 0;
    for (int level : {1, 2}) {
      for (int ms = 150; ms <= 350; ms += 20) {
        TestWorld w(registerGameComponents, LUMORA_REAL_ASSETS);
        w.store->writeFloat("vaikeus", static_cast<float>(level));
        w.world->loadSceneNow(scene);
        crashes.resize(w.find("rata(Clone)").get<Road>()->path().bends().size());
        Autopilot::Habits habits = Autopilot::kFirstRun;
        habits.reaction = ms / 1000.0;
        Autopilot driver(habits);
        AutopilotRun run = driveRun(*w.world, driver, 240);
        ASSERT_TRUE(run.crashed) << "level " << level << ", " << ms << " ms: the car only ever speeds up";
        ASSERT_GE(run.crashBend, 0);
        ++crashes[std::size_t(run.crashBend)];
        ++total;
      }
    }
    for (std::size_t i = 0; i < crashes.size(); ++i)
      EXPECT_LE(3 * crashes[i], total) << "bend " << i + 1 << " takes " << crashes[i] << " of " << total;
  }
}

}  // namespace
}  // namespace lumora::test
