#pragma once
// The card that stands after every run, on the object "Hud": the score, the best at this speed
// level on this track, what the run collected, what the next locked car still needs ("1,240 more
// total points unlock the Travel van", or how the next track opens) and how to go again; "New
// Highscore!" too when the run set one. It comes once the crashed car is gone and leaves when the
// next run starts. It reads the run and the saves only: what the run collected is how far the
// saved counters moved. While it stands, its unlock line follows the saves, so the unlock check
// that comes after it never leaves the card asking for what the check has just opened. A run
// kept as a new best goes to the online board when the player has opted in: the card then says
// so, and gives the run's place this week once the board has it, never waiting for it. Track 1:
// resultCard; track 2: resultCard2.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "engine/text/Translate.h"
#include "engine/ui/Widgets.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class resultCardT : public Component {
 public:
  ObjectRef card;                     ///< the card, shown after a run
  Ref<Text> scoreText;                ///< "Score 1,234"
  Ref<Text> bestText;                 ///< the best at this level on this track
  Ref<Text> collectedText;            ///< what the run collected
  Ref<Text> unlockText;               ///< what the next unlock still needs
  Ref<Text> recordText;               ///< "New Highscore!", or empty
  Ref<Text> againText;                ///< how to go again
  Ref<Text> boardText;                ///< how the run does on the online board, or empty
  std::string trackName;              ///< the track as the card names it ("the Countryside")
  std::vector<std::string> carNames;  ///< the track's cars in the shop's order
  std::string nextTrackHint;          ///< what opens the next track, while it is locked; "" none
  // TRANSLATORS: {key} is the start key as bound ("Space"), {button} the controller's ("A").
  std::string againKeys =
      trMark("{key} or Play to go again");  ///< how to go again, named as Bindings::renamed names them
  std::string againController = trMark("{key}, Play or the {button} button to go again");  ///< with a controller

  void start() override;
  void update() override;
  void languageChanged() override;
  static void describe(TypeBuilder<resultCardT>& t);

 private:
  /// The counters a run moves, as saved when it started.
  struct Counts {
    float snowmen = 0, presents = 0, nearMisses = 0, total = 0;
  };
  Counts savedCounts() const;
  void fill(float points);
  /// The card's words for the run of `points_`, in the player's language.
  void say();
  std::string collected(const Counts& now) const;
  std::string nextUnlock(float total) const;
  /// The board's word on the run, once it has handed one: "12th of 340 this week on ...".
  void showBoard();

  ObjectRef speedNumber_;
  ObjectRef score_;
  bool running_ = false;   ///< a run started and its card is not yet shown
  float level_ = 0;        ///< the run's speed level
  float bestBefore_ = 0;   ///< the level's record when the run started
  float total_ = 0;        ///< the total of all points with the run the card shows
  float points_ = 0;       ///< the points of the run the card shows
  double unlockFrom_ = 0;  ///< game time from which the card shows its unlock line, seconds
  Counts before_;
  std::uint64_t handedBefore_ = 0;  ///< runs handed to the board when the run started
  bool boardWatch_ = false;         ///< the card is up and the board may yet have its word
};

using resultCard = resultCardT<Track1>;
using resultCard2 = resultCardT<Track2>;

}  // namespace lumora
