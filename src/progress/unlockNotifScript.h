#pragma once
// The one-time unlock notices, on the object "Notification". The score calls UnlockCheck half a
// second after every run; each newly reached unlock shows the car panel once (guarded by its
// one-shot key) and the panel is hidden again 5 seconds later. Track 1's notices also unlock
// the second track, once every track-1 car is available, with a panel of its own. Track 1:
// unlockNotifScript; track 2: unlockNotifScript2, which never touches the second-track flag.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class unlockNotifScriptT : public Component {
 public:
  ObjectRef Notification;     ///< the panel announcing an unlocked car; shown for 5 s
  ObjectRef MapNotification;  ///< the panel announcing the second track; shown for 5 s

  /// Tests every notice once, in order; each one that is due is shown and marked at once.
  void UnlockCheck();

  static void describe(TypeBuilder<unlockNotifScriptT>& t);

 private:
  // Reached from UnlockCheck, directly or as delayed calls by name.
  void Notif();
  void closeNotif();
  void MapNotif();
  void closeMapNotif();
};

extern template class unlockNotifScriptT<Track1>;
extern template class unlockNotifScriptT<Track2>;

using unlockNotifScript = unlockNotifScriptT<Track1>;
using unlockNotifScript2 = unlockNotifScriptT<Track2>;

}  // namespace lumora
