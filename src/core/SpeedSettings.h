#pragma once
// The speed level and the start of a run, on the object "SpeedNumber". Its `playing` is the
// game's master run flag: set here by playButton (the play button, Space or Return, or a
// steering control going down: an arrow key, A or D, a controller's stick or d-pad, the
// on-screen arrows, whose buttons the scene binds to playButton too; all while a car stands
// ready and no menu screen is open), cleared only by the crash. Track 1: SpeedSettings; track 2:
// SpeedSettings2.

#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Widgets.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class touchControlsT;

template <class Track>
class SpeedSettingsT : public Component {
 public:
  Ref<Text> vaikeustasoTeksti;    ///< label showing the speed level
  Ref<AudioSource> buttonSound;   ///< played when the level changes
  Ref<AudioSource> buttonSound2;  ///< played when a run starts
  float vaikeustaso = 0;          ///< the speed level, 1..4; the saved one replaces it before the first frame
  bool playing = false;           ///< a run is under way
  Ref<touchControlsT<Track>> touchControls;  ///< the touch steering bound to the car at run start
  /// The menu screens (shop, track menu, settings): while one is shown, no run starts, since a
  /// choice made there would take the car away in the middle of it.
  std::vector<ObjectRef> menuScreens;

  void vaikeusYlös();
  void vaikeusAlas();
  /// Starts a run when a car stands ready, none is under way and no menu screen is open; every
  /// way of starting one (the button, the keys, the steering controls) comes through here.
  void playButton();
  /// Whether one of the menu screens is open.
  bool menuOpen() const;

  void start() override;
  void fixedUpdate() override;
  static void describe(TypeBuilder<SpeedSettingsT>& t);

 private:
  ObjectRef Shake;  ///< the object "LUMORA", which carries the camera shake
};

using SpeedSettings = SpeedSettingsT<Track1>;
using SpeedSettings2 = SpeedSettingsT<Track2>;

}  // namespace lumora
