#pragma once
// The board screen, on the object "BoardMenu": the online board's top 10 of this track and speed
// level, this week and for all time, with the player's own place, and on each listed run a
// "Race this run" button that makes it the ghost of the next run at this level once the game has
// checked it (as an imported run is checked). Opened from the main screen, never during a run;
// it asks the board and fills in when the answer comes, so it never holds a frame up. Track 1:
// boardScreen; track 2: boardScreen2.

#include <string>
#include <vector>

#include "engine/application/OnlineBoard.h"
#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Widgets.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class boardScreenT : public Component {
 public:
  ObjectRef screen;                 ///< the panel
  ObjectRef playButton;             ///< the main screen's play button, hidden while the panel is open
  Ref<Text> titleText;              ///< "The Countryside, speed 2"
  Ref<Text> statusText;             ///< what the board or the race says, or ""
  Ref<Text> weekMine;               ///< the player's place this week
  Ref<Text> allMine;                ///< the player's place of all time
  std::vector<ObjectRef> weekRows;  ///< the week's top 10: each a Text, its "Race this run" button a child
  std::vector<ObjectRef> allRows;   ///< all time's top 10, the same
  std::string trackName;            ///< the track as the screen names it ("The Countryside")

  void avaa();
  void sulje();
  /// Races the run listed on row `row` (1..10) of the week's list, or of all time's.
  void raceWeek(float row);
  void raceAll(float row);

  void start() override;
  void update() override;
  static void describe(TypeBuilder<boardScreenT>& t);

 private:
  void fill(const OnlineBoard::Pages& pages);
  void fillPage(const OnlineBoard::Page& page, const std::vector<ObjectRef>& rows, const Ref<Text>& mine);
  void race(const std::vector<OnlineBoard::Entry>& list, float row);

  ObjectRef speedNumber_;
  int level_ = 2;             ///< the level the screen shows
  bool waiting_ = false;      ///< the pages are asked for
  bool racing_ = false;       ///< a race is asked for
  OnlineBoard::Pages pages_;  ///< as last filled in
};

using boardScreen = boardScreenT<Track1>;
using boardScreen2 = boardScreenT<Track2>;

}  // namespace lumora
