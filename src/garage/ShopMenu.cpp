#include "garage/ShopMenu.h"

#include <array>
#include <string>

#include "core/SpeedSettings.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/random/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "engine/text/Translate.h"
#include "engine/ui/NumberText.h"
#include "garage/CarSpawner.h"
#include "garage/lukkoScript.h"
#include "progress/UnlockRules.h"

namespace lumora {
namespace {

/// A car's info text: a pattern whose {count} and {second} are saved values read when the button
/// is pressed.
struct CarInfo {
  const char* text;
  const char* countKey = nullptr;   ///< the saved value {count} shows; nullptr: the text has no count
  const char* secondKey = nullptr;  ///< the one {second} shows
};

template <class Track>
struct ShopTraits;

template <>
struct ShopTraits<Track1> {
  static constexpr const char* saveKey = "carSave";
  // TRANSLATORS: the shop's text of each car; {count} (and {second}) are the player's own
  // counts, read when the car is pressed.
  static constexpr std::array<CarInfo, kCarCount> info = {{
      {trMark("The original red car.")},
      {trMark("Snowy car. Unlocked by smashing 10 snowmen! You have smashed {count}!"), "snowmenSmashed"},
      {trMark("Travel van. Unlocked with 20000 total points. You currently have {count}!"), "totalDrived"},
      {trMark("Rock van. Unlocked with 40000 total points. You currently have {count}!"), "totalDrived"},
      {trMark("Firework pickup truck. Unlocked by getting 800 or more points with speed 4.")},
      {trMark("Strange triangle truck. Unlocked by finding a secret gift in the credits. :-)")},
  }};
  // Lines 1 and 10 are the same on purpose: that line comes up twice as often.
  // TRANSLATORS: the shop's random line, one picked each time it opens: jokes, keep them light.
  static constexpr std::array<const char*, 12> randomLines = {
      trMark("Random Text: I love all the cars."),
      trMark("Random Fact: Every murdered snowman gives you 100 points."),
      trMark("Random Text: That last truck looks familiar..."),
      trMark("Random Fact: Crashing is bad for your health."),
      trMark("Random Text: Potato."),
      trMark("Random Fact: Pupupuuro means Bunny Porridge."),
      trMark("Random Fact: This game took about 100 hours to make."),
      trMark("Random Fact: You are opening this menu only to look at this text."),
      trMark("Random Fact: You will delete this game after playing once."),
      trMark("Random Fact: The code of this game is filled with if-statements."),
      trMark("Random Fact: Every murdered snowman gives you 100 points."),
      trMark("Random Fact: You can restart by pressing the steering arrows!"),
  };
};

template <>
struct ShopTraits<Track2> {
  static constexpr const char* saveKey = "carSave2";
  static constexpr std::array<CarInfo, kCarCount> info = {{
      {trMark("The original city car.")},
      {trMark("Santa's Sledge. Unlocked by collecting 10 presents! You have collected {count}!"), "presentsCollected"},
      {trMark("Snowplow. Unlocked with 60000 total points. You currently have {count}!"), "totalDrived"},
      {trMark("Hippie van. Unlocked with 80000 total points. You currently have {count}!"), "totalDrived"},
      {trMark("Rapsu. Unlocked by getting 1200 or more points with speed 3 in the city.")},
      {trMark("Initial P. Unlocked by near missing 10 elves. You currently have near missed {count}, and hitted "
              "{second}!"),
       "nearMisses", "hittedElves"},
  }};
  static constexpr std::array<const char*, 15> randomLines = {
      trMark("Random Text: Damn these cars look good."),
      trMark("Random Fact: Near missing elves gives you 100 points."),
      trMark("Random Text: Is that a Supr... I mean Rapsu?"),
      trMark("Random Fact: You will never get this game on Apple devices."),
      trMark("Random Text: Banana."),
      trMark("Random Fact: Pupupuuro means Bunny Porridge."),
      trMark("Random Fact: This second track took about 20 hours to make."),
      trMark("Random Fact: You are opening this menu only to look at this text."),
      trMark("Random Fact: You will delete this game after playing once."),
      trMark("Random Text: Deja Vu!"),
      trMark("Random Fact: Hitting elves spooks them! You meanie!"),
      trMark("Random Fact: That last car is kinda strange..."),
      trMark("Random Text: You actually enjoy this game...? Damn!"),
      trMark("Random Fact: Collecting presents gives you 100 points!"),
      trMark("Random Fact: You can restart by pressing the steering arrows!"),
  };
};

std::string infoTextOf(const CarInfo& info, const SaveStore& store) {
  auto count = [&store](const char* key) { return key ? numberText(savedCount(store, key)) : std::string(); };
  return fillIn(tr(info.text), {{"count", count(info.countKey)}, {"second", count(info.secondKey)}});
}

}  // namespace

template <class Track>
void ShopMenuT<Track>::start() {
  float saved = world().store().readFloat(ShopTraits<Track>::saveKey);
  selectedCar = saved;
  // Car 1 is selected in memory only here: nothing is written to the store and the info text is
  // left as it was.
  if (saved == 0) {
    selectedCar = 1;
    return;
  }
  // The saved car's press, but for the removal: no car stands before the first frame, and the
  // settings' start makes the launch's one removal, which plays no puff.
  for (int car = 1; car <= kCarCount; ++car) {
    if (saved == static_cast<float>(car)) {
      // If the saved car is locked, chooseCar changes only the text and selectedCar keeps the
      // saved number; the spawner makes its own unlock check and places nothing.
      chooseCar(car);
      return;
    }
  }
  // Any other value stays in selectedCar and names no car, so none is placed.
}

template <class Track>
void ShopMenuT<Track>::ShopOpen() {
  auto* speed = speedNumberi.get<SpeedSettingsT<Track>>();
  if (!speed || speed->playing) return;
  setShown(shopScreen, true);
  auto* locks = lukot.get<lukkoScriptT<Track>>();
  if (!locks) return;
  locks->shopAukee();
  constexpr int lines = static_cast<int>(ShopTraits<Track>::randomLines.size());
  int k = world().random().range(0, lines);
  randomGen = static_cast<float>(k);
  setText(randomText, tr(ShopTraits<Track>::randomLines[k]));
}

// The settings are open when the language changes, so the shop is closed: its hint is the
// closed shop's.
template <class Track>
void ShopMenuT<Track>::languageChanged() {
  setText(infoText, tr("Select one!"));
}

template <class Track>
void ShopMenuT<Track>::ShopClose() {
  setShown(shopScreen, false);
  setText(infoText, tr("Select one!"));
}

template <class Track>
bool ShopMenuT<Track>::chooseCar(int car) {
  // Car 1 has no rule, so it is always chosen; a locked car changes only the info text.
  SaveStore& store = world().store();
  setText(infoText, infoTextOf(ShopTraits<Track>::info[car - 1], store));
  // The caller uses this result to decide on the removal, so pressing a locked car's button leaves
  // the car in play standing.
  if (!carUnlocked<Track>(static_cast<float>(car), store)) return false;
  selectedCar = static_cast<float>(car);
  // Stored at once with the selection, so the next start on this track finds the same car.
  store.writeFloat(ShopTraits<Track>::saveKey, selectedCar);
  return true;
}

template <class Track>
void ShopMenuT<Track>::selectCar(int car) {
  // Pressing the button of the car already selected also succeeds, so that car is removed and made
  // again.
  if (chooseCar(car)) tuhoaAuto();
}

template <class Track>
void ShopMenuT<Track>::SelectCar1() {
  // The operations take no argument, so each button needs its own wrapper to supply the car
  // number.
  selectCar(1);
}
template <class Track>
void ShopMenuT<Track>::SelectCar2() {
  selectCar(2);
}
template <class Track>
void ShopMenuT<Track>::SelectCar3() {
  selectCar(3);
}
template <class Track>
void ShopMenuT<Track>::SelectCar4() {
  selectCar(4);
}
template <class Track>
void ShopMenuT<Track>::SelectCar5() {
  selectCar(5);
}
template <class Track>
void ShopMenuT<Track>::SelectCar6() {
  selectCar(6);
}

template <class Track>
void ShopMenuT<Track>::tuhoaAuto() {
  // This is the same name the spawner searches for, so removing the object is what sets off the
  // next placement.
  auto_ = find("auto(Clone)");
  if (auto_) world().destroy(auto_);
  // Tested before the increase: the first call sees 0 and stays silent, the second sees 1 and
  // plays the puff.
  if (alkuposausmenny > 0) {
    if (auto* spawner = CarSpawnKohta.get<CarSpawnerT<Track>>()) {
      if (ParticleSystem* puff = spawner->SpawnPosaus.get()) puff->play();
    }
  }
  // Counted even when no car or spawner was found, so a silent first call is still used up.
  alkuposausmenny = alkuposausmenny + 1;
}

template <class Track>
void ShopMenuT<Track>::describe(TypeBuilder<ShopMenuT>& t) {
  // Scenes and buttons refer to these strings, so a member can be renamed freely as long as its
  // string stays the same.
  t.field("shopScreen", &ShopMenuT::shopScreen)
      .field("speedNumberi", &ShopMenuT::speedNumberi)
      .field("selectedCar", &ShopMenuT::selectedCar)
      .field("infoText", &ShopMenuT::infoText)
      .field("lukot", &ShopMenuT::lukot)
      .field("CarSpawnKohta", &ShopMenuT::CarSpawnKohta)
      .field("randomText", &ShopMenuT::randomText)
      .operation("ShopOpen", &ShopMenuT::ShopOpen)
      .operation("ShopClose", &ShopMenuT::ShopClose)
      .operation("SelectCar1", &ShopMenuT::SelectCar1)
      .operation("SelectCar2", &ShopMenuT::SelectCar2)
      .operation("SelectCar3", &ShopMenuT::SelectCar3)
      .operation("SelectCar4", &ShopMenuT::SelectCar4)
      .operation("SelectCar5", &ShopMenuT::SelectCar5)
      .operation("SelectCar6", &ShopMenuT::SelectCar6)
      .operation("tuhoaAuto", &ShopMenuT::tuhoaAuto);
}

template class ShopMenuT<Track1>;
template class ShopMenuT<Track2>;

}  // namespace lumora
