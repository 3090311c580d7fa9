#pragma once
// The lock icon over the track menu's track-2 button. The track menu calls mapShopAukee each
// time it opens; once "SecondMapUnlocked" is exactly 1 the icon is hidden, and nothing shows it
// again while the scene lives. Track 1: lukkoMapScript; track 2: lukkoMapScript2.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class lukkoMapScriptT : public Component {
 public:
  ObjectRef lukko;       ///< the lock icon over the track-2 button
  ObjectRef MappiNappi;  ///< the track-2 button, as the scene sets it; no operation reads it

  /// Hides the lock icon when track 2 is unlocked, read afresh from the store.
  void mapShopAukee();

  static void describe(TypeBuilder<lukkoMapScriptT>& t);
};

extern template class lukkoMapScriptT<Track1>;
extern template class lukkoMapScriptT<Track2>;

using lukkoMapScript = lukkoMapScriptT<Track1>;
using lukkoMapScript2 = lukkoMapScriptT<Track2>;

}  // namespace lumora
