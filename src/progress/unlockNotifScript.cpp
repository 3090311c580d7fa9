#include "progress/unlockNotifScript.h"

#include <array>

#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "progress/UnlockRules.h"

namespace lumora {
namespace {

/// A car notice: the car whose rule it announces and its one-shot key.
struct CarNotice {
  int car;
  const char* key;
};

template <class Track>
struct NoticeTraits;

// Cars 2 to 5; car 6 (the gift) announces itself when the gift opens. The second track is
// announced once every car of the track is unlocked, under "Notif5".
template <>
struct NoticeTraits<Track1> {
  static constexpr std::array<CarNotice, 4> cars = {{{2, "Notif1"}, {3, "Notif2"}, {4, "Notif3"}, {5, "Notif4"}}};
  static constexpr const char* mapKey = "Notif5";
};

template <>
struct NoticeTraits<Track2> {
  static constexpr std::array<CarNotice, 5> cars = {
      {{2, "Notif6"}, {3, "Notif7"}, {4, "Notif8"}, {5, "Notif9"}, {6, "Notif10"}}};
  static constexpr const char* mapKey = nullptr;
};

}  // namespace

template <class Track>
void unlockNotifScriptT<Track>::UnlockCheck() {
  SaveStore& store = world().store();
  for (const CarNotice& notice : NoticeTraits<Track>::cars) {
    if (carUnlocked<Track>(static_cast<float>(notice.car), store) && store.readFloat(notice.key) == 0) {
      Notif();
      invoke("closeNotif", 5);
      store.writeFloat(notice.key, 1);
    }
  }
  if constexpr (NoticeTraits<Track>::mapKey != nullptr) {
    if (allCarsUnlocked<Track>(store) && store.readFloat(NoticeTraits<Track>::mapKey) == 0) {
      MapNotif();
      invoke("closeMapNotif", 5);
      store.writeFloat("SecondMapUnlocked", 1);
      store.writeFloat(NoticeTraits<Track>::mapKey, 1);
    }
  }
}

// A panel the scene did not give is not shown, but the notice still counts as given: the
// unlock itself, and the second track with it, never hangs on a picture.
template <class Track>
void unlockNotifScriptT<Track>::Notif() {
  setShown(Notification, true);
}

template <class Track>
void unlockNotifScriptT<Track>::closeNotif() {
  setShown(Notification, false);
}

template <class Track>
void unlockNotifScriptT<Track>::MapNotif() {
  setShown(MapNotification, true);
}

template <class Track>
void unlockNotifScriptT<Track>::closeMapNotif() {
  setShown(MapNotification, false);
}

template <class Track>
void unlockNotifScriptT<Track>::describe(TypeBuilder<unlockNotifScriptT>& t) {
  t.field("Notification", &unlockNotifScriptT::Notification)
      .field("MapNotification", &unlockNotifScriptT::MapNotification)
      .operation("UnlockCheck", &unlockNotifScriptT::UnlockCheck)
      .operation("Notif", &unlockNotifScriptT::Notif)
      .operation("closeNotif", &unlockNotifScriptT::closeNotif)
      .operation("MapNotif", &unlockNotifScriptT::MapNotif)
      .operation("closeMapNotif", &unlockNotifScriptT::closeMapNotif);
}

template class unlockNotifScriptT<Track1>;
template class unlockNotifScriptT<Track2>;

}  // namespace lumora
