// The two real tracks hold what the game looks up in them: every name the components find, on
// the track's own twin; the road with the ground beside it; every car template named "auto" with
// its crash volume and pickup sensor; the spawn points on the road; the whole road in the camera.
// And what the generated data must get right that no fixture sees: the car each number places,
// the effects that remove themselves, the City's elf that a hit removes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "core/BasicCar.h"
#include "core/SpeedSettings.h"
#include "effects/shake.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Colliders.h"
#include "engine/render/Model.h"
#include "engine/road/Road.h"
#include "engine/scene/Camera.h"
#include "game/Components.h"
#include "garage/CarSpawner.h"
#include "progress/Score.h"
#include "progress/unlockNotifScript.h"
#include "settings/SettingsMenu.h"
#include "support/TestWorld.h"
#include "track/posahtaa.h"
#include "track/tonttu.h"
#include "track/tonttuSpawner.h"

namespace lumora::test {
namespace {

template <class Track>
void checkContract(const std::string& scene, bool secondTrack) {
  SCOPED_TRACE(scene);
  TestWorld w(registerGameComponents, LUMORA_REAL_ASSETS);
  w.world->loadSceneNow(scene);
  w.frames(90);  // past the car's arrival, 1 s after the start
  EXPECT_EQ(w.log.str(), "") << "the scene loads and runs without a word";

  EXPECT_TRUE(w.find("SpeedNumber").get<SpeedSettingsT<Track>>());
  EXPECT_TRUE(w.find("SettingsButton").get<SettingsMenuT<Track>>());
  EXPECT_TRUE(w.find("Score").get<ScoreT<Track>>());
  EXPECT_TRUE(w.find("Notification").get<unlockNotifScriptT<Track>>());
  EXPECT_TRUE(w.find("LUMORA").get<shake>()) << "both tracks shake the track-1 way";
  EXPECT_TRUE(w.find("Crossfade").get<Animator>());
  EXPECT_EQ(static_cast<bool>(w.find("Scene2")), secondTrack);

  const Road* road = w.find("rata(Clone)").get<Road>();
  ASSERT_TRUE(road);
  ASSERT_FALSE(road->path().empty());
  ASSERT_TRUE(w.object("Verge").get<MeshCollider>());
  EXPECT_FALSE(w.object("Verge").get<MeshCollider>()->triangles().empty()) << "the ground beside the road";

  // The car stands at the spawn point, on the road, with its volumes on the right layers.
  ObjectRef car = w.find("auto(Clone)");
  ASSERT_TRUE(car) << "the first car arrives a second after the start";
  auto* motion = car.get<BasicCarT<Track>>();
  ASSERT_TRUE(motion);
  EXPECT_TRUE(car.get<posahtaaT<Track>>());
  EXPECT_EQ(motion->extravauhti, 0) << "it waits still for the run";
  EXPECT_EQ(car->get<BoxCollider>()->layer, "car");
  EXPECT_LT(std::fabs(road->path().nearest(car->transform().position()).offset), 0.5f);

  // Every car of the shop comes from a template named "auto".
  auto& spawner = w.component<CarSpawnerT<Track>>("CarSpawner");
  for (const TemplateRef* t : {&spawner.carPrefab1, &spawner.carPrefab2, &spawner.carPrefab3, &spawner.carPrefab4,
                               &spawner.carPrefab5, &spawner.carPrefab6}) {
    ASSERT_TRUE(*t);
    GameObject& copy = w.world->instantiate(*t);
    EXPECT_EQ(copy.name(), "auto(Clone)") << t->name();
    bool sensor = false;
    for (ObjectId id : copy.children()) {
      GameObject* part = w.world->get(id);
      sensor |= part && part->get<BoxCollider>() && part->get<BoxCollider>()->layer == "carSensor";
    }
    EXPECT_TRUE(sensor) << t->name() << " feels pickups";
    w.world->destroy(copy);
  }

  // Spawn points lie on the road, near its edges where taking them is a risk.
  const float half = road->width / 2;
  for (ObjectId id : w.object("Roadside").children()) {
    GameObject* spot = w.world->get(id);
    float offset = std::fabs(road->path().nearest(spot->transform().position()).offset);
    EXPECT_LT(offset, half - 0.5f) << spot->name();
    EXPECT_GT(offset, 1.0f) << spot->name() << " is not in the middle";
  }

  // The camera sees the whole road, banks included, in a window of any common shape.
  const Camera* camera = Camera::main(*w.world);
  ASSERT_TRUE(camera);
  const Transform& ct = camera->transform();
  for (float aspect : {4.0f / 3, 16.0f / 10, 16.0f / 9, 21.0f / 9}) {
    SCOPED_TRACE("aspect " + std::to_string(aspect));
    float tanHalf = std::tan(camera->fieldOfViewFor(aspect) * std::numbers::pi_v<float> / 360);
    float widest = 0, highest = 0;  // of the screen's half-width and half-height
    for (const RoadSample& s : road->path().samples()) {
      for (float side : {-1.0f, 1.0f}) {
        Vec3 p = s.position + RoadPath::rightOf(s.tangent) * (side * (half + road->bankWidth));
        Vec3 d = ct.rotation().inverse() * (p - ct.position());
        ASSERT_GT(d.z, 0);
        widest = std::max(widest, std::fabs(d.x / (d.z * tanHalf * aspect)));
        highest = std::max(highest, std::fabs(d.y / (d.z * tanHalf)));
      }
    }
    EXPECT_LT(widest, 0.95f);
    EXPECT_LT(highest, 0.95f);
  }
}

TEST(Tracks, TheCountrysideHoldsWhatTheGameLooksUp) { checkContract<Track1>("LumoraScene", false); }
TEST(Tracks, TheCityHoldsWhatTheGameLooksUp) { checkContract<Track2>("LumoraScene2", true); }

// The shop sells, pictures, names and unlocks its cars by number: the template placed for a
// number must be that number's car.
template <class Track>
void checkCarNumbers(const std::string& scene, const std::array<std::string, 6>& models) {
  SCOPED_TRACE(scene);
  TestWorld w(registerGameComponents, LUMORA_REAL_ASSETS);
  w.world->loadSceneNow(scene);
  auto& spawner = w.component<CarSpawnerT<Track>>("CarSpawner");
  const TemplateRef* prefabs[] = {&spawner.carPrefab1, &spawner.carPrefab2, &spawner.carPrefab3,
                                  &spawner.carPrefab4, &spawner.carPrefab5, &spawner.carPrefab6};
  for (std::size_t n = 0; n < models.size(); ++n) {
    ASSERT_TRUE(*prefabs[n]);
    GameObject& copy = w.world->instantiate(*prefabs[n]);
    ASSERT_TRUE(copy.get<Model>());
    EXPECT_EQ(copy.get<Model>()->model, models[n]) << "car " << n + 1 << " (" << prefabs[n]->name() << ")";
    w.world->destroy(copy);
  }
}

TEST(Tracks, EachCarNumberPlacesThatNumbersCar) {
  checkCarNumbers<Track1>("LumoraScene",
                          {"car_red", "car_snowy", "car_travel", "car_rock", "car_firework", "car_triangle"});
  checkCarNumbers<Track2>("LumoraScene2",
                          {"car_city", "car_sledge", "car_snowplow", "car_hippie", "car_rapsu", "car_initialp"});
}

// Every effect the tracks leave behind (a crash, a pickup taken, an elf hit or passed close)
// removes itself: one that stayed would pile up for the whole session.
TEST(Tracks, TheEffectTemplatesRemoveThemselves) {
  TestWorld w(registerGameComponents, LUMORA_REAL_ASSETS);
  w.load(R"({"objects": []})");
  for (const char* name : {"fx_explosion", "fx_splat", "fx_present", "fx_elfburst", "fx_nearmiss"}) {
    ObjectId id = w.world->instantiate(TemplateRef(w.world->loader().objectTemplate(name))).id();
    w.frames(1);
    EXPECT_TRUE(w.world->get(id)) << name << " shows";
    w.frames(static_cast<int>(6 / kFrame));
    EXPECT_FALSE(w.world->get(id)) << name << " is still there 6 seconds on";
  }
}

// The City's elf as the game places it: a hit counts once, and the elf is removed with it. The
// body finds whether it was passed close through its near-miss part; without that part it would
// stay and count again on every contact.
TEST(Tracks, AHitOnTheCitysElfCountsOnceAndRemovesIt) {
  TestWorld w(registerGameComponents, LUMORA_REAL_ASSETS);
  w.world->loadSceneNow("LumoraScene2");
  w.frames(90);
  ObjectRef car = w.find("auto(Clone)");
  ASSERT_TRUE(car);
  GameObject& elf = w.world->instantiate(w.component<tonttuSpawner>("Elves").tonttuPrefab);
  const ObjectId id = elf.id();
  tonttu* body = nullptr;
  for (ObjectId part : elf.children()) {
    if (GameObject* o = w.world->get(part); o && o->get<tonttu>()) body = o->get<tonttu>();
  }
  ASSERT_TRUE(body);
  const float before = w.store->readFloat("hittedElves");
  body->onTriggerEnter(*car->get<BoxCollider>());
  body->onTriggerEnter(*car->get<BoxCollider>());
  EXPECT_EQ(w.store->readFloat("hittedElves"), before + 1) << "the second contact is not counted";
  w.frames(1);
  EXPECT_FALSE(w.world->get(id)) << "the hit elf is removed";
}

}  // namespace
}  // namespace lumora::test
