/*
 * Opens the gift and keeps it open: GiftOpened saves the flag and swaps the two presents, and
 * start repeats the swap from the saved flag without the notice.
 */
#include "garage/giftScript.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"

namespace lumora {

template <class Track>
void giftScriptT<Track>::start() {
  // Any value but exactly 1 leaves both presents as the scene has them.
  if (world().store().readFloat("giftOpened") == 1) {
    setShown(closedGift, false);
    setShown(openedGift, true);
  }
}

template <class Track>
void giftScriptT<Track>::GiftOpened() {
  world().store().writeFloat("giftOpened", 1);
  setShown(closedGift, false);
  setShown(openedGift, true);
  setShown(notification, true);
  // The string must match the operation name registered in describe, since the delayed call is
  // made by name.
  invoke("closeNotif", 5);
}

template <class Track>
void giftScriptT<Track>::closeNotif() {
  setShown(notification, false);
}

template <class Track>
void giftScriptT<Track>::describe(TypeBuilder<giftScriptT>& t) {
  t.field("closedGift", &giftScriptT::closedGift)
      .field("openedGift", &giftScriptT::openedGift)
      .field("notification", &giftScriptT::notification)
      .operation("GiftOpened", &giftScriptT::GiftOpened)
      .operation("closeNotif", &giftScriptT::closeNotif);
}

template class giftScriptT<Track1>;
template class giftScriptT<Track2>;

}  // namespace lumora
