#pragma once
// The speed level and the start of a run, on the object "SpeedNumber". Its `playing` is the
// game's master run flag: set here by playButton (play button, Space or Return, while a car
// stands ready), cleared only by the crash. Track 1: SpeedSettings; track 2: SpeedSettings2.

#include "core/Track.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"
#include "platform/ui/Widgets.h"

namespace lumora {

template <class Track>
class touchControlsT;

template <class Track>
class SpeedSettingsT : public Component {
 public:
  Ref<Text> vaikeustasoTeksti;   ///< label showing the speed level
  Ref<AudioSource> buttonSound;   ///< played when the level changes
  Ref<AudioSource> buttonSound2;  ///< played when a run starts
  float vaikeustaso = 0;          ///< the speed level, 1..4; the saved one replaces it before the first frame
  bool playing = false;           ///< a run is under way
  Ref<touchControlsT<Track>> touchControls;  ///< the touch steering bound to the car at run start

  void vaikeusYlös();
  void vaikeusAlas();
  void playButton();

  void start() override;
  void fixedUpdate() override;
  static void describe(TypeBuilder<SpeedSettingsT>& t);

 private:
  ObjectRef Shake;  ///< the object "LUMORA", which carries the camera shake
};

using SpeedSettings = SpeedSettingsT<Track1>;
using SpeedSettings2 = SpeedSettingsT<Track2>;

}  // namespace lumora
