#pragma once
// The score's and the notices' scene for the progress tests: the speed level, the score with
// its three labels, the notices with their two hidden panels, and a car the test places and
// removes. Frames are one fixed step long, so frame counts are step counts.

#include <string>
#include <utility>
#include <vector>

#include "core/SpeedSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Widgets.h"
#include "game/Components.h"
#include "progress/Score.h"
#include "progress/unlockNotifScript.h"
#include "support/TestWorld.h"
#include "support/TrackRig.h"

namespace lumora::test {

inline const std::string kSpeedNumber = R"({"name": "SpeedNumber", "components": [{"type": "SpeedSettings$"}]})";
inline const std::string kScoreObject = R"({"name": "Score", "components": [{"type": "Score$",
    "pisteTeksti": "Canvas/ScoreLabel", "ennatyspisteTeksti": "Canvas/RecordLabel",
    "ennatyspisteOnnittelu": "Canvas/Congrats"}]})";
inline const std::string kNotification = R"({"name": "Notification", "components": [{"type": "unlockNotifScript$",
    "Notification": "Canvas/CarNotice", "MapNotification": "Canvas/MapNotice"}]})";
inline const std::string kCanvas = R"({"name": "Canvas", "children": [
    {"name": "ScoreLabel", "components": [{"type": "Text", "text": "scene score"}]},
    {"name": "RecordLabel", "components": [{"type": "Text", "text": "scene record"}]},
    {"name": "Congrats", "components": [{"type": "Text", "text": "scene congrats"}]},
    {"name": "CarNotice", "shown": false},
    {"name": "MapNotice", "shown": false}]})";

inline std::string sceneOf(const std::vector<std::string>& objects) {
  std::string json = R"({"objects": [)";
  for (std::size_t i = 0; i < objects.size(); ++i) json += (i ? ", " : "") + objects[i];
  return json + "]}";
}

template <class Track>
struct ProgressRig {
  TestWorld w{registerGameComponents};
  ObjectRef car;

  /// Saves `saved` first, then loads the scene and runs one frame (every start()).
  explicit ProgressRig(const std::vector<std::pair<std::string, float>>& saved = {},
                       const std::vector<std::string>& objects = {kSpeedNumber, kScoreObject, kNotification, kCanvas}) {
    for (const auto& [key, value] : saved) w.store->writeFloat(key, value);
    w.load(forTrack<Track>(sceneOf(objects)));
    frames(1);
  }

  void frames(int count) {
    for (int i = 0; i < count; ++i) w.world->frame(Time::kFixedStepSeconds);
  }
  ScoreT<Track>& score() { return w.component<ScoreT<Track>>("Score"); }
  SpeedSettingsT<Track>& speed() { return w.component<SpeedSettingsT<Track>>("SpeedNumber"); }
  unlockNotifScriptT<Track>& notices() { return w.component<unlockNotifScriptT<Track>>("Notification"); }
  std::string label(const std::string& name) { return w.component<Text>(name).text; }
  bool shown(const std::string& name) { return w.object(name).shown(); }
  float saved(const std::string& key) { return w.store->readFloat(key); }
  bool has(const std::string& key) { return w.store->entries().count(key) > 0; }

  void placeCar() { car = w.world->createObject("auto(Clone)").ref(); }
  /// Destroys the car as the crash does; it goes at the end of the next frame.
  void removeCar() { w.world->destroy(car); }
  /// What the crash does to the run flags.
  void crash() {
    speed().playing = false;
    score().playing = false;
    removeCar();
  }
};

}  // namespace lumora::test
