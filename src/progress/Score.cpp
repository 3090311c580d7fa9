#include "progress/Score.h"

#include <string>

#include "core/SpeedSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "engine/text/Translate.h"
#include "engine/ui/NumberText.h"
#include "progress/UnlockRules.h"
#include "progress/unlockNotifScript.h"

namespace lumora {
namespace {

/// What the two tracks' scores do not share: the keys of their records.
template <class Track>
struct ScoreTraits;

template <>
struct ScoreTraits<Track1> {
  static constexpr const char* recordKeys[4] = {"ennatys1", "ennatys2", "ennatys3", "ennatys4"};
};

template <>
struct ScoreTraits<Track2> {
  static constexpr const char* recordKeys[4] = {"ennatys5", "ennatys6", "ennatys7", "ennatys8"};
};

/// The speed level as an index 0..3, or -1 when it is not exactly 1, 2, 3 or 4.
int levelIndex(float level) {
  for (int i = 0; i < 4; ++i) {
    if (level == static_cast<float>(i + 1)) return i;
  }
  return -1;
}

}  // namespace

template <class Track>
void ScoreT<Track>::start() {
  SpeedNumber = find("SpeedNumber");
  Notif = find("Notification");
  for (int i = 0; i < 4; ++i) ennatysPisteet[i] = savedCount(world().store(), ScoreTraits<Track>::recordKeys[i]);
}

template <class Track>
void ScoreT<Track>::fixedUpdate() {
  auto_ = find("auto(Clone)");

  // The record label and the start of a count need the speed level. Without it (a scene with no
  // "SpeedNumber" or one without the speed component) nothing begins, but a count already
  // running still ends below when its car goes.
  if (auto* speed = SpeedNumber.get<SpeedSettingsT<Track>>()) {
    int level = levelIndex(speed->vaikeustaso);
    // TRANSLATORS: the best score at this speed level, over the menu; keep the wide gap.
    if (level >= 0)
      setText(ennatyspisteTeksti, fillIn(tr("Highscore   {points}"), {{"points", numberText(ennatysPisteet[level])}}));
    if (speed->playing && !playing && level >= 0) {
      pisteet = 0;
      playing = true;
      scoreLaskuri[level] = true;
    }
  }

  int level = 0;
  while (level < 4 && !scoreLaskuri[level]) ++level;
  if (level == 4) return;

  if (auto_) {
    pisteet = pisteet + 1;
    // TRANSLATORS: the points of the run under way.
    setText(pisteTeksti, fillIn(tr("Score {points}"), {{"points", numberText(pisteet)}}));
    setText(ennatyspisteOnnittelu, " ");
    return;
  }

  // The car is gone: the run is over.
  if (pisteet > ennatysPisteet[level]) {
    ennatysPisteet[level] = pisteet;
    world().store().writeFloat(ScoreTraits<Track>::recordKeys[level], pisteet);
    setText(ennatyspisteTeksti, fillIn(tr("Highscore   {points}"), {{"points", numberText(pisteet)}}));
    setText(ennatyspisteOnnittelu, fillIn(tr("New Highscore!\n{points}"), {{"points", numberText(pisteet)}}));
  }
  invoke("NotifCheck", 0.5f);
  addToTotalDrived();
  scoreLaskuri[level] = false;
}

// The record label follows at the next step; the run's points say it again now.
template <class Track>
void ScoreT<Track>::languageChanged() {
  setText(pisteTeksti, fillIn(tr("Score {points}"), {{"points", numberText(pisteet)}}));
}

template <class Track>
void ScoreT<Track>::addToTotalDrived() {
  totalDrived = savedCount(world().store(), "totalDrived") + pisteet;
  world().store().writeFloat("totalDrived", totalDrived);
}

template <class Track>
void ScoreT<Track>::NotifCheck() {
  // No "Notification" at the start, or one without the notices: there is nothing to check.
  if (auto* notices = Notif.get<unlockNotifScriptT<Track>>()) notices->UnlockCheck();
}

template <class Track>
float ScoreT<Track>::record(float level) const {
  const int index = levelIndex(level);
  return index >= 0 ? ennatysPisteet[index] : 0;
}

template <class Track>
void ScoreT<Track>::describe(TypeBuilder<ScoreT>& t) {
  t.field("pisteTeksti", &ScoreT::pisteTeksti)
      .field("ennatyspisteTeksti", &ScoreT::ennatyspisteTeksti)
      .field("ennatyspisteOnnittelu", &ScoreT::ennatyspisteOnnittelu)
      .field("pisteet", &ScoreT::pisteet)
      .field("playing", &ScoreT::playing)
      .operation("addToTotalDrived", &ScoreT::addToTotalDrived)
      .operation("NotifCheck", &ScoreT::NotifCheck);
}

template class ScoreT<Track1>;
template class ScoreT<Track2>;

}  // namespace lumora
