#pragma once
// The track menu of a track scene: two track buttons, a confirm button, an info text and the
// lock icon over track 2 (lukkoMapScript). Track 1 ("LumoraScene") can always be chosen, track 2
// ("LumoraScene2") only once "SecondMapUnlocked" is exactly 1. Confirming starts the cross-fade on
// the persistent "TransitionMaster(Clone)" and loads the chosen scene 0.3 s later; both scenes
// offer both tracks, so confirming the current one loads it afresh. Track 1: MapMenu; track 2:
// MapMenu2, which differs only in its track-1 text and its partners.
//
// The speed level and the lock icons end the operation that needs them where they are missing;
// the screen and the label are only shown and are skipped when missing. Without a transition
// object, or when it refuses the fade (no "Crossfade" in the scene), no load is scheduled.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Widgets.h"
#include "game/Track.h"

namespace lumora {

class SaveStore;

/// "SecondMapUnlocked" is exactly 1: track 2 may be chosen and its lock icon goes.
bool secondMapUnlocked(const SaveStore& store);

template <class Track>
class MapMenuT : public Component {
 public:
  ObjectRef mapShopScreen;  ///< the track selection screen; shown by mapShopOpen, hidden by mapShopClose
  ObjectRef speedNumberi;   ///< the object carrying the speed level; no opening during a run
  float selectedMap = 0;    ///< the chosen track, 1 or 2; any other value: none. Only the selections change it
  Ref<Text> infoText;       ///< the description of the track last pressed, "Select one!" once closed
  ObjectRef lukot;          ///< the object carrying the lock icon (lukkoMapScript)

  void mapShopOpen();
  void mapShopClose();
  void SelectMap1();
  void SelectMap2();
  void ConfirmSelectedMap();

  void languageChanged() override;
  static void describe(TypeBuilder<MapMenuT>& t);

 private:
  // Run only as the delayed calls "LoadMap1" and "LoadMap2" that ConfirmSelectedMap schedules.
  void LoadMap1();
  void LoadMap2();
  /// The fade on the transition object, then the load `operation` 0.3 s later; false when the
  /// transition object is missing or refuses the fade, and then nothing is scheduled.
  bool fadeAndLoad(const char* operation);

  ObjectRef TransitionMaster;  ///< the transition object last looked up by ConfirmSelectedMap; nothing reads it
};

extern template class MapMenuT<Track1>;
extern template class MapMenuT<Track2>;

using MapMenu = MapMenuT<Track1>;
using MapMenu2 = MapMenuT<Track2>;

}  // namespace lumora
