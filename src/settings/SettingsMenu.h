#pragma once
// The settings screen, on the object "SettingsButton"; so far only the graphics level the cars
// read. A car reads `isHigh` once, before its first frame, and hides its lights at 1. Track 1:
// SettingsMenu; track 2: SettingsMenu2.

#include "core/Track.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace lumora {

template <class Track>
class SettingsMenuT : public Component {
 public:
  float isHigh = 0;  ///< graphics level: 0 high, 1 low

  static void describe(TypeBuilder<SettingsMenuT>& t);
};

using SettingsMenu = SettingsMenuT<Track1>;
using SettingsMenu2 = SettingsMenuT<Track2>;

}  // namespace lumora
