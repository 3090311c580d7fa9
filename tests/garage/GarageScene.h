#pragma once
// The shop's and the spawner's scene for the garage tests: the speed level, the shop with its
// lock icons, the car spawner with its puff, the unlock notices, and a spawn point. The six car
// templates (tests/garage/assets/templates/car1..car6) are each named "auto" and carry a label
// "car N", so the car in play tells which template it came from. Frames are one fixed step long.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/SpeedSettings.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Widgets.h"
#include "game/Components.h"
#include "garage/CarSpawner.h"
#include "garage/ShopMenu.h"
#include "garage/lukkoScript.h"
#include "progress/unlockNotifScript.h"
#include "support/TestWorld.h"
#include "support/TrackRig.h"

namespace lumora::test {

inline const std::string kGarageAssets = std::string(LUMORA_TEST_ASSETS) + "/../garage/assets";

/// The shop's component with every scene reference but those named in `omit`.
inline std::string shopMenuWithout(const std::set<std::string>& omit) {
  const std::pair<const char*, const char*> fields[] = {
      {"shopScreen", "Canvas/ShopScreen"},    {"speedNumberi", "SpeedNumber"},
      {"infoText", "Canvas/ShopScreen/Info"}, {"lukot", "Shop"},
      {"CarSpawnKohta", "Spawner"},           {"randomText", "Canvas/ShopScreen/Random"}};
  std::string json = R"({"type": "ShopMenu$")";
  for (const auto& [field, path] : fields) {
    if (!omit.count(field)) json += std::string(", \"") + field + "\": \"" + path + "\"";
  }
  return json + "}";
}

/// Pieces of the scene, each replaceable by a test that leaves one out. "$" is the track suffix.
struct GarageParts {
  std::string shopMenu = shopMenuWithout({});
  std::string locks =
      R"(, {"type": "lukkoScript$", "lukko2": "Canvas/ShopScreen/Lock2", "lukko3": "Canvas/ShopScreen/Lock3",
      "lukko4": "Canvas/ShopScreen/Lock4", "lukko5": "Canvas/ShopScreen/Lock5", "lukko6": "Canvas/ShopScreen/Lock6",
      "Shoppi": "Canvas/ShopScreen"})";
  std::string spawner = R"({"type": "CarSpawner$", "shopMenu": "Shop", "autoSpawnPoint": "SpawnPoint", PREFABS,
      "SpawnPosaus": "Spawner"}, {"type": "ParticleSystem"})";
};

template <class Track>
std::string garageScene(const GarageParts& parts) {
  const int first = Track::number == 1 ? 1 : 7;
  std::string prefabs;
  for (int car = 1; car <= 6; ++car) {
    prefabs += (car > 1 ? ", " : "") + std::string("\"auto") + std::to_string(first + car - 1) + "Prefab\": \"car" +
               std::to_string(car) + "\"";
  }
  std::string spawner = parts.spawner;
  if (auto at = spawner.find("PREFABS"); at != std::string::npos) spawner.replace(at, 7, prefabs);
  std::string json = R"({"objects": [
    {"name": "SpeedNumber", "components": [{"type": "SpeedSettings$"}]},
    {"name": "SpawnPoint", "position": [1, 2, 3], "rotation": [0, 90, 0]},
    {"name": "Shop", "components": [)" +
                     parts.shopMenu + parts.locks + R"(]},
    {"name": "Spawner", "components": [)" +
                     spawner + R"(]},
    {"name": "Notification", "components": [{"type": "unlockNotifScript$", "Notification": "Canvas/CarNotice"}]},
    {"name": "Canvas", "children": [
      {"name": "CarNotice", "shown": false},
      {"name": "ShopScreen", "shown": false, "children": [
        {"name": "Info", "components": [{"type": "Text", "text": "scene info"}]},
        {"name": "Random", "components": [{"type": "Text", "text": "scene random"}]},
        {"name": "Lock2"}, {"name": "Lock3"}, {"name": "Lock4"}, {"name": "Lock5"}, {"name": "Lock6"}]}]}]})";
  return forTrack<Track>(std::move(json));
}

template <class Track>
struct GarageRig {
  TestWorld w{registerGameComponents, kGarageAssets};

  /// Saves `saved` first, then loads the scene and runs one frame (every start()).
  explicit GarageRig(const std::vector<std::pair<std::string, float>>& saved = {}, const GarageParts& parts = {}) {
    for (const auto& [key, value] : saved) w.store->writeFloat(key, value);
    w.load(garageScene<Track>(parts));
    frames(1);
  }

  void frames(int count) {
    for (int i = 0; i < count; ++i) w.world->frame(Time::kFixedStepSeconds);
  }
  ShopMenuT<Track>& shop() { return w.component<ShopMenuT<Track>>("Shop"); }
  lukkoScriptT<Track>& locks() { return w.component<lukkoScriptT<Track>>("Shop"); }
  SpeedSettingsT<Track>& speed() { return w.component<SpeedSettingsT<Track>>("SpeedNumber"); }
  unlockNotifScriptT<Track>& notices() { return w.component<unlockNotifScriptT<Track>>("Notification"); }
  int puffs() { return w.component<ParticleSystem>("Spawner").timesPlayed(); }
  std::string label(const std::string& name) { return w.component<Text>(name).text; }
  bool shown(const std::string& name) { return w.object(name).shown(); }
  bool has(const std::string& key) { return w.store->entries().count(key) > 0; }

  /// "car N" for the car in play, "" when there is none.
  std::string car() {
    ObjectRef c = w.find("auto(Clone)");
    if (!c) return "";
    Text* label = c.get<Text>();
    return label ? label->text : "?";
  }
  int carsInPlay() {
    int n = 0;
    for (GameObject* o : w.world->objects()) n += o->name() == "auto(Clone)" && !o->destroyed();
    return n;
  }
  /// Calls an operation by name, as the scene's buttons and the settings menu do.
  void call(const std::string& object, const std::string& type, const std::string& operation) {
    const ComponentType& t = w.registry.get(type + kTrackSuffix<Track>);
    Component* c = w.object(object).get(t);
    if (!c) throw std::logic_error(object + " carries no " + t.name());
    const Operation* op = t.operation(operation);
    if (!op) throw std::logic_error(t.name() + " has no operation " + operation);
    op->call(*c, 0);
  }
  void press(const std::string& operation) { call("Shop", "ShopMenu", operation); }
};

}  // namespace lumora::test
