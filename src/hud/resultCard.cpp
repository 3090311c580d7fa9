#include "hud/resultCard.h"

#include "core/SpeedSettings.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "engine/text/Translate.h"
#include "engine/ui/BoundKeys.h"
#include "engine/ui/NumberText.h"
#include "progress/Score.h"
#include "progress/UnlockRules.h"

namespace lumora {
namespace {

/// What the tracks' cards do not share: which pickups the track has.
template <class Track>
struct CardTraits;

template <>
struct CardTraits<Track1> {
  static constexpr bool presentsAndElves = false;  // the Countryside has snowmen only
};

template <>
struct CardTraits<Track2> {
  static constexpr bool presentsAndElves = true;
};

// Seconds from the card to its unlock line: past the unlock check, 0.5 s after the run's end.
constexpr double kAfterUnlockCheck = 0.55;

/// How gettext counts `n` (a count is never below 0).
unsigned long many(float n) { return n >= 0 ? static_cast<unsigned long>(n) : 0; }

/// "1 snowman", "3 snowmen": `pattern`, the form of `n`, with {count} the number.
std::string counted(float n, const char* pattern) { return fillIn(pattern, {{"count", groupedNumberText(n)}}); }

}  // namespace

template <class Track>
void resultCardT<Track>::start() {
  speedNumber_ = find("SpeedNumber");
  score_ = find("Score");
  setShown(card, false);
}

template <class Track>
typename resultCardT<Track>::Counts resultCardT<Track>::savedCounts() const {
  const SaveStore& store = world().store();
  return {savedCount(store, "snowmenSmashed"), savedCount(store, "presentsCollected"), savedCount(store, "nearMisses"),
          savedCount(store, "totalDrived")};
}

template <class Track>
void resultCardT<Track>::update() {
  const auto* speed = speedNumber_.template get<SpeedSettingsT<Track>>();
  const auto* score = score_.template get<ScoreT<Track>>();
  if (!speed || !score) return;
  if (speed->playing && !running_) {
    running_ = true;
    level_ = speed->vaikeustaso;
    bestBefore_ = score->record(level_);
    before_ = savedCounts();
    handedBefore_ = world().board().runsHanded();
    boardWatch_ = false;
    setShown(card, false);
    return;
  }
  if (boardWatch_) showBoard();
  // The run is over once its car is gone: by then its points are all counted.
  if (running_ && !speed->playing && !find("auto(Clone)")) {
    running_ = false;
    fill(score->pisteet);
    boardWatch_ = true;
    showBoard();
    setShown(card, true);
    return;
  }
  // The unlock line waits for the unlock check, which comes half a second after the run's end,
  // and then follows the saves: the card never asks for what the check has just opened.
  const GameObject* shown = card.get();
  if (shown && shown->shown() && world().time().now >= unlockFrom_) setText(unlockText, nextUnlock(total_));
}

template <class Track>
void resultCardT<Track>::showBoard() {
  std::optional<OnlineBoard::RunState> run =
      world().board().runAfter(handedBefore_, world().sceneName(), static_cast<int>(level_));
  if (!run) return setText(boardText, "");
  using Kind = OnlineBoard::RunState::Kind;
  switch (run->kind) {
    case Kind::Offline:
      return setText(boardText, tr("Board offline: will send later"));
    case Kind::Sent:
      return setText(boardText, tr("Sent to the board"));
    case Kind::Ranked:
      boardWatch_ = false;
      // TRANSLATORS: the run's place on the board: "12th of 340 this week on the Countryside,
      // speed 2"; {track} is "the Countryside" or "the City".
      return setText(boardText, fillIn(tr("{place} of {players} this week on {track}, speed {level}"),
                                       {{"place", ordinalText(run->weekRank)},
                                        {"players", groupedNumberText(static_cast<float>(run->weekPlayers))},
                                        {"track", tr(trackName.c_str())},
                                        {"level", numberText(level_)}}));
    case Kind::Refused:
      boardWatch_ = false;
      // TRANSLATORS: {reason} is the board's own words, in English.
      return setText(boardText, run->reason.empty()
                                    ? tr("The board refused the run")
                                    : fillIn(tr("The board refused the run: {reason}"), {{"reason", run->reason}}));
  }
}

template <class Track>
void resultCardT<Track>::fill(float points) {
  points_ = points;
  // The total as the score adds this run to it, whichever of the two looks first.
  total_ = before_.total + points;
  setText(unlockText, "");
  unlockFrom_ = world().time().now + kAfterUnlockCheck;
  say();
}

template <class Track>
void resultCardT<Track>::languageChanged() {
  const GameObject* shown = card.get();
  if (!shown || !shown->shown()) return;
  say();
  showBoard();
}

template <class Track>
void resultCardT<Track>::say() {
  const float points = points_;
  const bool newRecord = points > bestBefore_;
  // TRANSLATORS: the card after a run: the run's points.
  setText(scoreText, fillIn(tr("Score {points}"), {{"points", groupedNumberText(points)}}));
  // TRANSLATORS: {track} is "the Countryside" or "the City"; {points} the best score there.
  setText(bestText, fillIn(tr("Best at speed {level} on {track}: {points}"),
                           {{"level", numberText(level_)},
                            {"track", tr(trackName.c_str())},
                            {"points", groupedNumberText(newRecord ? points : bestBefore_)}}));
  setText(recordText, newRecord ? tr("New Highscore!") : "");
  setText(collectedText, collected(savedCounts()));
  setText(againText, boundWords(world(), world().input().controllerPlugged() ? againController : againKeys));
}

template <class Track>
std::string resultCardT<Track>::collected(const Counts& now) const {
  const float snowmen = now.snowmen - before_.snowmen, presents = now.presents - before_.presents,
              nearMisses = now.nearMisses - before_.nearMisses;
  // TRANSLATORS: what a run collected, on the card after it; {count} is the number.
  std::string out = counted(snowmen, trn("{count} snowman", "{count} snowmen", many(snowmen)));
  if constexpr (CardTraits<Track>::presentsAndElves) {
    out += "  \xC2\xB7  " + counted(presents, trn("{count} present", "{count} presents", many(presents)));
    out += "  \xC2\xB7  " + counted(nearMisses, trn("{count} near miss", "{count} near misses", many(nearMisses)));
  }
  return out;
}

template <class Track>
std::string resultCardT<Track>::nextUnlock(float total) const {
  // The cars that the total opens come in rising thresholds: the first still locked is next.
  const auto& rules = UnlockRules<Track>::cars;
  for (std::size_t car = 0; car < rules.size(); ++car) {
    const CarRule& rule = rules[car];
    if (!rule.key || std::string(rule.key) != "totalDrived" || !(total < rule.threshold)) continue;
    // TRANSLATORS: a car without a name in the scene: {number} is its place in the shop.
    std::string name = car < carNames.size() ? tr(carNames[car].c_str())
                                             : fillIn(tr("car {number}"), {{"number", std::to_string(car + 1)}});
    const float more = rule.threshold - total;
    // TRANSLATORS: on the card after a run: {points} more total points open the car {car}
    // ("Travel van"). English says "points" for one point too; give your language's forms.
    return fillIn(
        trn("{points} more total points unlock the {car}", "{points} more total points unlock the {car}", many(more)),
        {{"points", groupedNumberText(more)}, {"car", name}});
  }
  if (!nextTrackHint.empty() && world().store().readFloat("SecondMapUnlocked") != 1) return tr(nextTrackHint.c_str());
  return "";
}

template <class Track>
void resultCardT<Track>::describe(TypeBuilder<resultCardT>& t) {
  t.field("card", &resultCardT::card)
      .field("scoreText", &resultCardT::scoreText)
      .field("bestText", &resultCardT::bestText)
      .field("collectedText", &resultCardT::collectedText)
      .field("unlockText", &resultCardT::unlockText)
      .field("recordText", &resultCardT::recordText)
      .field("againText", &resultCardT::againText)
      .field("boardText", &resultCardT::boardText)
      .field("trackName", &resultCardT::trackName)
      .field("carNames", &resultCardT::carNames)
      .field("nextTrackHint", &resultCardT::nextTrackHint)
      .field("againKeys", &resultCardT::againKeys)
      .field("againController", &resultCardT::againController);
}

template class resultCardT<Track1>;
template class resultCardT<Track2>;

}  // namespace lumora
