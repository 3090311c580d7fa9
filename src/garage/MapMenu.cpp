/*
 * Lets the player pick a track and load it in two steps. The selection operations describe a track
 * and record it in selectedMap, and ConfirmSelectedMap turns that number into a fade followed by a
 * delayed scene load. The unlock flag is read from the store at each press, so a track unlocked
 * meanwhile needs no reload.
 */
#include "garage/MapMenu.h"

#include "core/SpeedSettings.h"
#include "effects/fadeInOut.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "engine/text/Translate.h"
#include "garage/lukkoMapScript.h"

namespace lumora {
namespace {

template <class Track>
struct MapMenuTraits;

template <>
struct MapMenuTraits<Track1> {
  static constexpr const char* map1Text = trMark("The Countryside, original feel of the holidays.");
};

template <>
struct MapMenuTraits<Track2> {
  static constexpr const char* map1Text = trMark("Countryside, the original feel of the holidays.");
};

constexpr const char* kMap2Text =
    trMark("The City, time to go shopping! Unlocked by collecting all the cars from the Countryside.");
constexpr float kLoadDelay = 0.3f;  // seconds from the confirm press to the scene load

}  // namespace

// The choice in SelectMap2 and the lock icon in lukkoMapScript both ask this function, so they
// follow one rule.
bool secondMapUnlocked(const SaveStore& store) { return store.readFloat("SecondMapUnlocked") == 1; }

template <class Track>
void MapMenuT<Track>::mapShopOpen() {
  auto* speed = speedNumberi.get<SpeedSettingsT<Track>>();
  if (!speed || speed->playing) return;
  setShown(mapShopScreen, true);
  // The screen is already shown by now, so a missing lock component costs only the icon's update.
  if (auto* locks = lukot.get<lukkoMapScriptT<Track>>()) locks->mapShopAukee();
}

// As the shop's: the track menu is closed while the settings change the language.
template <class Track>
void MapMenuT<Track>::languageChanged() {
  setText(infoText, tr("Select one!"));
}

// Only the hint is reset: selectedMap survives closing, so a confirm after reopening still loads
// the earlier choice.
template <class Track>
void MapMenuT<Track>::mapShopClose() {
  setShown(mapShopScreen, false);
  setText(infoText, tr("Select one!"));
}

template <class Track>
void MapMenuT<Track>::SelectMap1() {
  selectedMap = 1;
  setText(infoText, tr(MapMenuTraits<Track>::map1Text));
}

template <class Track>
void MapMenuT<Track>::SelectMap2() {
  // Set before the unlock test, so that a press on the locked track still tells the player how to
  // unlock it.
  setText(infoText, tr(kMap2Text));
  // Locked: the choice stays whatever it was.
  if (secondMapUnlocked(world().store())) selectedMap = 2;
}

template <class Track>
void MapMenuT<Track>::ConfirmSelectedMap() {
  // With 1 chosen, this line does the work and the next test fails; with 2, the first comparison
  // skips the call and the next line loads. With 0 neither line acts.
  if (selectedMap == 1 && !fadeAndLoad("LoadMap1")) return;
  if (selectedMap == 2) fadeAndLoad("LoadMap2");
}

template <class Track>
bool MapMenuT<Track>::fadeAndLoad(const char* operation) {
  // Looked up by name at each confirm, because describe offers the scene no field for it.
  TransitionMaster = find("TransitionMaster(Clone)");
  auto* fade = TransitionMaster.get<fadeInOut>();
  if (!fade || !fade->LoadLevel()) return false;
  // The name must be one that describe registers as an operation, here "LoadMap1" or "LoadMap2".
  invoke(operation, kLoadDelay);
  return true;
}

template <class Track>
void MapMenuT<Track>::LoadMap1() {
  world().loadScene("LumoraScene");
}

template <class Track>
void MapMenuT<Track>::LoadMap2() {
  world().loadScene("LumoraScene2");
}

template <class Track>
void MapMenuT<Track>::describe(TypeBuilder<MapMenuT>& t) {
  t.field("mapShopScreen", &MapMenuT::mapShopScreen)
      .field("speedNumberi", &MapMenuT::speedNumberi)
      .field("selectedMap", &MapMenuT::selectedMap)
      .field("infoText", &MapMenuT::infoText)
      .field("lukot", &MapMenuT::lukot)
      .operation("mapShopOpen", &MapMenuT::mapShopOpen)
      .operation("mapShopClose", &MapMenuT::mapShopClose)
      .operation("SelectMap1", &MapMenuT::SelectMap1)
      .operation("SelectMap2", &MapMenuT::SelectMap2)
      .operation("ConfirmSelectedMap", &MapMenuT::ConfirmSelectedMap)
      .operation("LoadMap1", &MapMenuT::LoadMap1)
      .operation("LoadMap2", &MapMenuT::LoadMap2);
}

template class MapMenuT<Track1>;
template class MapMenuT<Track2>;

}  // namespace lumora
