#include "hud/resultCard.h"

#include "core/SpeedSettings.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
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

/// "1 snowman", "3 snowmen".
std::string counted(float n, const char* one, const char* many) {
  return groupedNumberText(n) + " " + (n == 1 ? one : many);
}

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
      return setText(boardText, "Board offline: will send later");
    case Kind::Sent:
      return setText(boardText, "Sent to the board");
    case Kind::Ranked:
      boardWatch_ = false;
      return setText(boardText, ordinalText(run->weekRank) + " of " +
                                    groupedNumberText(static_cast<float>(run->weekPlayers)) + " this week on " +
                                    trackName + ", speed " + numberText(level_));
    case Kind::Refused:
      boardWatch_ = false;
      return setText(boardText, "The board refused the run" + (run->reason.empty() ? "" : ": " + run->reason));
  }
}

template <class Track>
void resultCardT<Track>::fill(float points) {
  const bool newRecord = points > bestBefore_;
  setText(scoreText, "Score " + groupedNumberText(points));
  setText(bestText, "Best at speed " + numberText(level_) + " on " + trackName + ": " +
                        groupedNumberText(newRecord ? points : bestBefore_));
  setText(recordText, newRecord ? "New Highscore!" : "");
  setText(collectedText, collected(savedCounts()));
  // The total as the score adds this run to it, whichever of the two looks first.
  total_ = before_.total + points;
  setText(unlockText, "");
  unlockFrom_ = world().time().now + kAfterUnlockCheck;
  setText(againText, boundWords(world(), world().input().controllerPlugged() ? againController : againKeys));
}

template <class Track>
std::string resultCardT<Track>::collected(const Counts& now) const {
  std::string out = counted(now.snowmen - before_.snowmen, "snowman", "snowmen");
  if constexpr (CardTraits<Track>::presentsAndElves) {
    out += "  \xC2\xB7  " + counted(now.presents - before_.presents, "present", "presents");
    out += "  \xC2\xB7  " + counted(now.nearMisses - before_.nearMisses, "near miss", "near misses");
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
    std::string name = car < carNames.size() ? carNames[car] : "car " + std::to_string(car + 1);
    return groupedNumberText(rule.threshold - total) + " more total points unlock the " + name;
  }
  if (!nextTrackHint.empty() && world().store().readFloat("SecondMapUnlocked") != 1) return nextTrackHint;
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
