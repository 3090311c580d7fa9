#pragma once
// The on-screen steering arrows. Their press and release events call the four arrow
// operations, which set and clear `oikealle` and `vasemmalle` of the car bound at the last run
// start; playButton() of the speed level binds it through pelistarttaa(). Before the first run
// and once the bound car is gone, the arrows do nothing. Track 1: touchControls (steers
// BasicCar); track 2: touchControls2 (steers BasicCar2).

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class touchControlsT : public Component {
 public:
  /// Binds the arrows to the object "auto(Clone)", or to none when there is no such object.
  void pelistarttaa();
  void oikealleDown();
  void oikealleUp();
  void vasemmalleDown();
  void vasemmalleUp();

  static void describe(TypeBuilder<touchControlsT>& t);

 private:
  void setRight(bool held);
  void setLeft(bool held);

  ObjectRef auto_;  ///< the car the arrows steer: "auto(Clone)" at the last run start; none before
};

using touchControls = touchControlsT<Track1>;
using touchControls2 = touchControlsT<Track2>;

}  // namespace lumora
