#pragma once
// The settings menu's scene for the settings tests: the speed level, the shop (which removes the
// car), the mixer, the two cameras and lights, the settings screen with its labels, slider,
// controls and panels, the play button, a car in play and the music object with its three
// sources (the menu music playing from the moment it is shown, as if started in an earlier
// scene). tests/settings/assets holds the "LumoraScene" that an erase reloads. Frames are 1/60 s.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/SpeedSettings.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Widgets.h"
#include "game/Components.h"
#include "settings/SettingsMenu.h"
#include "support/TestWorld.h"
#include "support/TrackRig.h"

namespace lumora::test {

inline const std::string kSettingsAssets = std::string(LUMORA_TEST_ASSETS) + "/../settings/assets";

/// Every scene reference of the settings component and where it points in settingsScene.
inline const std::vector<std::pair<std::string, std::string>> kSettingsFields = {
    {"audioMixer", "Mixer"},
    {"graffaTeksti", "Canvas/SettingsScreen/GraffaLabel"},
    {"musaTeksti", "Canvas/SettingsScreen/MusaLabel"},
    {"cameraLow", "CameraLow"},
    {"cameraHigh", "CameraHigh"},
    {"volumeSlider", "Canvas/SettingsScreen/Slider"},
    {"MusicSettingsButton", "Canvas/SettingsScreen/MusicSettingsButton"},
    {"ExitButton", "Canvas/SettingsScreen/ExitButton"},
    {"speedNumberi", "SpeedNumber"},
    {"valoHIGH", "ValoHigh"},
    {"valoLOW", "ValoLow"},
    {"settingsScreen", "Canvas/SettingsScreen"},
    {"playButton", "Canvas/Play"},
    {"resetDataMenu", "Canvas/SettingsScreen/ResetMenu"},
    {"resetText", "Canvas/ResetText"},
    {"CreditsText", "Canvas/SettingsScreen/Credits"},
    {"CreditsButton", "Canvas/SettingsScreen/CreditsButton"},
    {"VolumeSlider", "Canvas/SettingsScreen/Slider"},
    {"GraphicSetting", "Canvas/SettingsScreen/GraphicSetting"},
    {"SettingLogo", "Canvas/SettingsScreen/SettingLogo"},
    {"Savedata", "Canvas/SettingsScreen/Savedata"},
    {"SettingsBackButton", "Canvas/SettingsScreen/SettingsBackButton"},
    {"resolutionsText", "Canvas/SettingsScreen/Resolutions"},
    {"shopMenu", "Shop"},
    {"musicSlider", "Canvas/SettingsScreen/MusicSlider"},
    {"effectsSlider", "Canvas/SettingsScreen/EffectsSlider"},
};

/// The object names of the eight settings controls that the credits and resolution panels replace.
inline const std::vector<std::string> kSettingsControls = {"CreditsButton",       "Slider",    "GraphicSetting",
                                                           "SettingLogo",         "Savedata",  "SettingsBackButton",
                                                           "MusicSettingsButton", "ExitButton"};

/// Pieces of the scene a test may change.
struct SettingsParts {
  std::set<std::string> omit;  ///< settings fields left none
  std::string extraFields;     ///< more JSON for the settings component, starting with ", "
  enum class Music { Object, ObjectWithoutScript, None } music = Music::Object;

  static SettingsParts without(const std::string& field) {
    SettingsParts p;
    p.omit = {field};
    return p;
  }
  static SettingsParts withMusic(Music m) {
    SettingsParts p;
    p.music = m;
    return p;
  }
  static SettingsParts withFields(const std::string& json) {
    SettingsParts p;
    p.extraFields = json;
    return p;
  }
};

template <class Track>
std::string settingsScene(const SettingsParts& parts) {
  std::string settings = R"~({"type": "SettingsMenu$")~";
  for (const auto& [field, path] : kSettingsFields) {
    if (!parts.omit.count(field)) settings += ", \"" + field + "\": \"" + path + "\"";
  }
  settings += parts.extraFields + "}";

  std::string music;
  if (parts.music == SettingsParts::Music::Object) {
    music = R"~({"name": "MusicMaster(Clone)", "components": [{"type": "MusicScript",
        "pelimusa": "MusicMaster(Clone)/Game",
        "pelimusa2": "MusicMaster(Clone)/Game2", "menumusa": "MusicMaster(Clone)/Menu"}], "children": [
      {"name": "Game", "components": [{"type": "AudioSource"}]},
      {"name": "Game2", "components": [{"type": "AudioSource"}]},
      {"name": "Menu", "components": [{"type": "AudioSource", "playOnAwake": true}]}]},)~";
  } else if (parts.music == SettingsParts::Music::ObjectWithoutScript) {
    music = R"~({"name": "MusicMaster(Clone)"},)~";
  }

  std::string json = R"~({"objects": [)~" + music + R"~(
    {"name": "SpeedNumber", "components": [{"type": "SpeedSettings$"}]},
    {"name": "Shop", "components": [{"type": "ShopMenu$", "speedNumberi": "SpeedNumber"}]},
    {"name": "Mixer", "components": [{"type": "AudioMixer"}]},
    {"name": "SettingsButton", "components": [)~" +
                     settings + R"~(]},
    {"name": "CameraLow"}, {"name": "CameraHigh"}, {"name": "ValoHigh"}, {"name": "ValoLow"},
    {"name": "auto(Clone)"},)~" +
                     (Track::number == 2 ? R"~({"name": "Scene2"},)~" : "") + R"~(
    {"name": "Canvas", "children": [
      {"name": "Play"},
      {"name": "ResetText", "components": [{"type": "Text", "text": ""}]},
      {"name": "SettingsScreen", "shown": false, "children": [
        {"name": "GraffaLabel", "components": [{"type": "Text", "text": "scene graphics"}]},
        {"name": "MusaLabel", "components": [{"type": "Text", "text": "scene music"}]},
        {"name": "Slider", "components": [{"type": "Slider", "minValue": -80, "maxValue": 0,
          "onValueChanged": [{"target": "SettingsButton", "call": "SettingsMenu$.Volyymi"}]}]},
        {"name": "MusicSlider", "components": [{"type": "Slider", "minValue": -30, "maxValue": 0,
          "onValueChanged": [{"target": "SettingsButton", "call": "SettingsMenu$.MusicVolume"}]}]},
        {"name": "EffectsSlider", "components": [{"type": "Slider", "minValue": -30, "maxValue": 0,
          "onValueChanged": [{"target": "SettingsButton", "call": "SettingsMenu$.EffectsVolume"}]}]},
        {"name": "CreditsButton"}, {"name": "GraphicSetting"}, {"name": "SettingLogo"}, {"name": "Savedata"},
        {"name": "SettingsBackButton"}, {"name": "MusicSettingsButton"}, {"name": "ExitButton"},
        {"name": "ResetMenu", "shown": false},
        {"name": "Credits", "shown": false},
        {"name": "Resolutions", "shown": false}]}]}]})~";
  return forTrack<Track>(std::move(json));
}

template <class Track>
struct SettingsRig {
  TestWorld w{registerGameComponents, kSettingsAssets};

  /// Saves `saved` first, then loads the scene and runs one frame (every start()).
  explicit SettingsRig(const std::vector<std::pair<std::string, float>>& saved = {}, const SettingsParts& parts = {}) {
    for (const auto& [key, value] : saved) w.store->writeFloat(key, value);
    w.load(settingsScene<Track>(parts));
    w.frames(1);
  }

  SettingsMenuT<Track>& menu() { return w.component<SettingsMenuT<Track>>("SettingsButton"); }
  SpeedSettingsT<Track>& speed() { return w.component<SpeedSettingsT<Track>>("SpeedNumber"); }
  std::string label(const std::string& name) { return w.component<Text>(name).text; }
  /// The object's own shown flag (the settings screen hides its parts as a whole).
  bool own(const std::string& name) { return w.object(name).activeSelf(); }
  AudioSource& source(const std::string& name) { return w.component<AudioSource>(name); }
  Slider& slider() { return w.component<Slider>("Slider"); }
  float mixerVolume(const std::string& parameter = "volume") {
    float v = 0;
    w.component<AudioMixer>("Mixer").getFloat(parameter, v);
    return v;
  }
  /// A car standing in play, as the spawner would have placed it.
  ObjectRef putCar() { return w.world->createObject("auto(Clone)").ref(); }

  /// Calls a public operation by name, as the scene's buttons do.
  void press(const std::string& operation, float value = 0) {
    const ComponentType& t = w.registry.get(Track::number == 1 ? "SettingsMenu" : "SettingsMenu2");
    const Operation* op = t.operation(operation);
    if (!op) throw std::logic_error(t.name() + " has no operation " + operation);
    Component* c = w.object("SettingsButton").get(t);
    if (!c) throw std::logic_error("SettingsButton carries no " + t.name());
    op->call(*c, value);
  }
};

}  // namespace lumora::test
