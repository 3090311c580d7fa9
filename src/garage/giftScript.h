#pragma once
// The secret gift in the credits: pressing the wrapped present opens it for good. "giftOpened"
// becomes 1 (shared by both tracks; it unlocks the first track's sixth car), the opened present
// takes the closed one's place and a notice shows for 5 seconds. At every scene load an opened
// gift is shown opened. Track 1: giftScript; track 2: giftScript2, identical.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class giftScriptT : public Component {
 public:
  ObjectRef closedGift;    ///< the wrapped present the player presses
  ObjectRef openedGift;    ///< the opened present shown in its place
  ObjectRef notification;  ///< the notice shown for 5 seconds after opening

  void GiftOpened();

  void start() override;
  static void describe(TypeBuilder<giftScriptT>& t);

 private:
  void closeNotif();  ///< run only as the delayed call "closeNotif"
};

extern template class giftScriptT<Track1>;
extern template class giftScriptT<Track2>;

using giftScript = giftScriptT<Track1>;
using giftScript2 = giftScriptT<Track2>;

}  // namespace lumora
