#pragma once
// The car shop of a track: six car buttons, an info text, lock icons and a random line drawn at
// each opening. Its operations are bound to the shop's buttons; tuhoaAuto is also called by the
// settings menu's graphics choices to have the car made again. Before the first frame it
// restores the car saved for the track, as if that car's button had been pressed but removing
// nothing (the settings' start makes the one removal of a scene's start); the car spawner reads
// `selectedCar` to know which car to place. Track 1: ShopMenu; track 2: ShopMenu2.
//
// A partner an operation needs (the speed level, the lock icons) ends that operation where it
// is missing; the screen, the labels and the spawner's puff are only shown and are skipped when
// missing, so a selection is always made and saved whole.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Widgets.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class ShopMenuT : public Component {
 public:
  ObjectRef shopScreen;     ///< the shop screen; shown by ShopOpen, hidden by ShopClose
  ObjectRef speedNumberi;   ///< the object carrying the speed level; no opening during a run
  float selectedCar = 0;    ///< the selected car, 1 to 6; restored from the store before the first frame
  Ref<Text> infoText;       ///< the info text of the car last pressed, "Select one!" once closed
  ObjectRef lukot;          ///< the object carrying the lock icons (lukkoScript)
  ObjectRef CarSpawnKohta;  ///< the object carrying the car spawner, whose puff marks a removal
  Ref<Text> randomText;     ///< the random line drawn at each opening

  void ShopOpen();
  void ShopClose();
  void SelectCar1();
  void SelectCar2();
  void SelectCar3();
  void SelectCar4();
  void SelectCar5();
  void SelectCar6();
  /// Removes the car from the scene so that the spawner brings the selected one; every call but
  /// the first after a scene load plays the spawner's puff.
  void tuhoaAuto();

  void start() override;
  void languageChanged() override;
  static void describe(TypeBuilder<ShopMenuT>& t);

 private:
  /// Car `car`'s info text, then, if it is unlocked, its selection, saved; whether it was.
  bool chooseCar(int car);
  /// The press of car `car`'s button: chooseCar, and the car in play removed if it was chosen.
  void selectCar(int car);

  ObjectRef auto_;            ///< the car that tuhoaAuto last looked up; nothing reads it
  float alkuposausmenny = 0;  ///< calls of tuhoaAuto since the scene was loaded
  float randomGen = 0;        ///< index of the last random line drawn
};

extern template class ShopMenuT<Track1>;
extern template class ShopMenuT<Track2>;

using ShopMenu = ShopMenuT<Track1>;
using ShopMenu2 = ShopMenuT<Track2>;

}  // namespace lumora
