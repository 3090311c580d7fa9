#pragma once
// The lock icons over the shop's car buttons. The shop calls shopAukee each time it opens; the
// icon of every car whose unlock rule holds is hidden. Nothing shows an icon again: at scene
// load the icons stand as the scene has them. Track 1: lukkoScript; track 2: lukkoScript2.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class lukkoScriptT : public Component {
 public:
  ObjectRef lukko2;  ///< the lock icon over car 2's button
  ObjectRef lukko3;  ///< the lock icon over car 3's button
  ObjectRef lukko4;  ///< the lock icon over car 4's button
  ObjectRef lukko5;  ///< the lock icon over car 5's button
  ObjectRef lukko6;  ///< the lock icon over car 6's button
  ObjectRef Shoppi;  ///< the shop screen, as the scene sets it; no operation reads it

  /// Hides the icon of every unlocked car, each rule read afresh from the store.
  void shopAukee();

  static void describe(TypeBuilder<lukkoScriptT>& t);
};

extern template class lukkoScriptT<Track1>;
extern template class lukkoScriptT<Track2>;

using lukkoScript = lukkoScriptT<Track1>;
using lukkoScript2 = lukkoScriptT<Track2>;

}  // namespace lumora
