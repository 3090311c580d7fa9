#pragma once
// What the screen shows around a run, on the object "Hud". While `playing` is true the menu
// controls (Play, the speed buttons, the menus' buttons) dim, since they do nothing then, and
// come back after the crash. While a car stands ready, no run is under way, no menu is open and
// no result card stands, the start prompt says how to start, naming the controller's button
// when one is plugged in. When the points jump (a pickup's 100), the score label swells for a
// moment. Track 1: runHud; track 2: runHud2.

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "engine/text/Translate.h"
#include "engine/ui/Widgets.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class runHudT : public Component {
 public:
  std::vector<ObjectRef> menuControls;  ///< laid-out objects dimmed through a run
  Ref<Text> startPrompt;                ///< the prompt; its object is shown and hidden
  // TRANSLATORS: {key} is the start key as bound ("Space"), {button} the controller's ("A").
  std::string promptKeys =
      trMark("{key} or Play to drive");  ///< the prompt's words, named as Bindings::renamed names them
  std::string promptController =
      trMark("{key}, Play or the {button} button to drive");  ///< with a controller plugged in
  ObjectRef resultCard;         ///< while it is shown, it says how to go again: the prompt stands aside
  Ref<Text> scoreLabel;         ///< swells when the points jump
  float dimmedOpacity = 0.25f;  ///< 0..1, the menu controls' opacity through a run
  float fadeSeconds = 0.35f;    ///< seconds to dim or come back, > 0
  float pulseSeconds = 0.4f;    ///< seconds a pulse of the score label lasts, > 0
  float pulseGrowth = 0.4f;     ///< how much larger the label is at a pulse's start, share of its size
  float calmPulse = 0.25f;      ///< 0..1, the share of the growth left with reduced motion

  void start() override;
  void update() override;
  static void describe(TypeBuilder<runHudT>& t);

 private:
  bool promptWanted(bool playing) const;
  void dimControls(bool playing, float dt);
  void pulseScore(float dt);

  ObjectRef speedNumber_;  ///< "SpeedNumber", which says whether a run is under way
  ObjectRef score_;        ///< "Score", whose points the label shows
  float lastPoints_ = 0;   ///< the points seen last frame
  float pulseLeft_ = 0;    ///< seconds left of the pulse running
  float labelSize_ = 0;    ///< the score label's own font size
};

using runHud = runHudT<Track1>;
using runHud2 = runHudT<Track2>;

}  // namespace lumora
