// An hour of play, headless, on both tracks: the autopilot at the wheel, random speed levels,
// random cars, random menu presses and volume moves, the tracks taking turns. At the end the
// stored total is the sum of every run's points, the counters match the events seen, and the
// store opens again cleanly. Run under the sanitizers by the sanitizer build of the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

#include "core/SpeedSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/store/SaveStore.h"
#include "game/Components.h"
#include "garage/ShopMenu.h"
#include "program/Autopilot.h"
#include "progress/Score.h"
#include "settings/SettingsMenu.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

struct Tally {
  double points = 0;  // every finished run's points
  int runs = 0;
  std::set<std::uint64_t> seen;  // effect objects already counted
  int smashes = 0, presents = 0, nearMisses = 0;
};

/// Counts the effects that appeared since the last look: each stands for one event.
void countEffects(World& world, Tally& t) {
  for (GameObject* o : world.objects()) {
    const std::string& n = o->name();
    int* counter = n == "splat(Clone)"      ? &t.smashes
                   : n == "sparkle(Clone)"  ? &t.presents
                   : n == "nearmiss(Clone)" ? &t.nearMisses
                                            : nullptr;
    if (counter && t.seen.insert(o->id().index * 0x100000000ull + o->id().generation).second) ++*counter;
  }
}

template <class Track>
void play(TestWorld& w, const std::string& scene, double seconds, std::mt19937& rng, Tally& t) {
  w.world->loadSceneNow(scene);
  Autopilot pilot;
  std::uniform_real_distribution<double> chance(0, 1);
  bool counting = false;
  float lastTotal = w.store->readFloat("totalDrived");
  const double end = w.world->time().now + seconds;
  while (w.world->time().now < end) {
    auto& speed = w.component<SpeedSettingsT<Track>>("SpeedNumber");
    if (!speed.playing && chance(rng) < 0.01) {
      // Between runs a player fiddles: a level, a car, the volume, a menu opened and closed.
      switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
        case 0:
          speed.vaikeusYlös();
          break;
        case 1:
          speed.vaikeusAlas();
          break;
        case 2: {
          auto& shop = w.component<ShopMenuT<Track>>("Shop");
          void (ShopMenuT<Track>::*select[])() = {&ShopMenuT<Track>::SelectCar1, &ShopMenuT<Track>::SelectCar2,
                                                  &ShopMenuT<Track>::SelectCar3, &ShopMenuT<Track>::SelectCar4,
                                                  &ShopMenuT<Track>::SelectCar5, &ShopMenuT<Track>::SelectCar6};
          (shop.*select[std::uniform_int_distribution<int>(0, 5)(rng)])();
          break;
        }
        case 3:
          w.component<SettingsMenuT<Track>>("SettingsButton")
              .Volyymi(std::uniform_real_distribution<float>(-80, 0)(rng));
          break;
        case 4: {
          auto& shop = w.component<ShopMenuT<Track>>("Shop");
          shop.ShopOpen();
          shop.ShopClose();
          break;
        }
        default:
          speed.playButton();
          break;
      }
    }
    pilot.steer(*w.world, w.world->time().now);
    w.frames(1);
    countEffects(*w.world, t);
    // A run's points go to the total once, when its car is gone.
    auto& score = w.component<ScoreT<Track>>("Score");
    if (speed.playing) counting = true;
    float total = w.store->readFloat("totalDrived");
    if (total != lastTotal) {
      EXPECT_TRUE(counting) << "the total moved with no run";
      t.points += score.pisteet;
      ++t.runs;
      counting = false;
      lastTotal = total;
    }
  }
}

TEST(Soak, AnHourOfPlayLosesNothing) {
  const double seconds = std::getenv("LUMORA_SOAK_SECONDS") ? std::atof(std::getenv("LUMORA_SOAK_SECONDS")) : 3600;
  TempDir dir;
  Tally t;
  std::mt19937 rng(20261224);
  {
    TestWorld w(registerGameComponents, LUMORA_REAL_ASSETS);
    // On a real file this time, as a launch keeps it.
    w.world.reset();
    w.store = SaveStore::open(dir.path(), w.log);
    w.world = std::make_unique<World>(WorldServices{w.registry, *w.loader, *w.store, w.input, w.random, w.log});
    w.world->setPhysics(&w.physics);
    for (int turn = 0; turn < 6; ++turn) {
      if (turn % 2 == 0) {
        play<Track1>(w, "LumoraScene", seconds / 6, rng, t);
      } else {
        play<Track2>(w, "LumoraScene2", seconds / 6, rng, t);
      }
    }
    EXPECT_GT(t.runs, 20) << "runs were played";
    EXPECT_FLOAT_EQ(w.store->readFloat("totalDrived"), static_cast<float>(t.points));
    EXPECT_EQ(w.store->readFloat("snowmenSmashed"), static_cast<float>(t.smashes));
    EXPECT_EQ(w.store->readFloat("presentsCollected"), static_cast<float>(t.presents));
    EXPECT_EQ(w.store->readFloat("nearMisses"), static_cast<float>(t.nearMisses));
    w.world.reset();
    w.store.reset();
  }
  std::ostringstream log;
  auto reopened = SaveStore::open(dir.path(), log);
  EXPECT_EQ(log.str(), "") << "the store opens again cleanly";
  EXPECT_FLOAT_EQ(reopened->readFloat("totalDrived"), static_cast<float>(t.points));
}

}  // namespace
}  // namespace lumora::test
