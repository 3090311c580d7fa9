#pragma once
// Points of a run, the records of the four speed levels and the total of all points, on the
// object "Score". One point per fixed step while the car exists; pickups add 100 to `pisteet`.
// At the end of a run: the record if strictly beaten, the total, and the unlock check half a
// second later. Track 1: Score; track 2: Score2.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Widgets.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class ScoreT : public Component {
 public:
  Ref<Text> pisteTeksti;            ///< "Score " and the points of the run
  Ref<Text> ennatyspisteTeksti;     ///< "Highscore   " and the record of the chosen level
  Ref<Text> ennatyspisteOnnittelu;  ///< the new-record message; one space while counting
  float pisteet = 0;                ///< points of the current or last run
  bool playing = false;             ///< points are being counted; cleared by the crash

  void addToTotalDrived();
  void NotifCheck();
  /// The record of speed level `level` (1 to 4), as loaded or last beaten; 0 for any other number.
  float record(float level) const;

  void start() override;
  void fixedUpdate() override;
  void languageChanged() override;
  static void describe(TypeBuilder<ScoreT>& t);

 private:
  float ennatysPisteet[4] = {};  ///< records of speed levels 1 to 4, points; loaded before the first frame
  float totalDrived = 0;         ///< the total of all points last written to the store
  ObjectRef SpeedNumber;         ///< the object "SpeedNumber", which carries the speed level
  ObjectRef auto_;               ///< the car "auto(Clone)", looked up every fixed step; none without a car
  ObjectRef Notif;               ///< the object "Notification", which carries the unlock notices
  bool scoreLaskuri[4] = {};     ///< which speed level's count is running (levels 1 to 4); at most one set
};

extern template class ScoreT<Track1>;
extern template class ScoreT<Track2>;

using Score = ScoreT<Track1>;
using Score2 = ScoreT<Track2>;

}  // namespace lumora
