/*
 * Fills and runs a leaderboard panel that polls the board instead of waiting for it. Opening it
 * fixes the speed level, clears the rows and asks for the pages; update() then looks for the
 * answer each frame and copies it into pages_. That copy feeds both the rows on screen and the
 * race requests, so a row number picks the entry the player sees. Two flags, one for the pages and
 * one for a race, say which answer is still awaited.
 */
#include "hud/boardScreen.h"

#include "core/SpeedSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"
#include "engine/text/Translate.h"
#include "engine/ui/NumberText.h"

namespace lumora {

template <class Track>
void boardScreenT<Track>::start() {
  speedNumber_ = find("SpeedNumber");
  setShown(screen, false);
}

template <class Track>
void boardScreenT<Track>::avaa() {
  // Does nothing during a run or when the speed settings can't be found. The level is copied once
  // here, so the pages asked for and any race started from them use the same one.
  const auto* speed = speedNumber_.template get<SpeedSettingsT<Track>>();
  if (!speed || speed->playing) return;
  level_ = static_cast<int>(speed->vaikeustaso);
  // TRANSLATORS: the board screen's title; {track} is "The Countryside" or "The City".
  setText(titleText,
          fillIn(tr("{track}, speed {level}"), {{"track", tr(trackName.c_str())}, {"level", std::to_string(level_)}}));
  setText(statusText, tr("Asking the board..."));
  // Clearing pages_ as well as the rows keeps race() from picking an entry of the previous opening
  // while the new answer is pending.
  pages_ = {};
  fill(pages_);
  world().board().askPages(world().sceneName(), level_);
  waiting_ = true;
  racing_ = false;
  setShown(playButton, false);
  setShown(screen, true);
}

template <class Track>
void boardScreenT<Track>::sulje() {
  setShown(screen, false);
  setShown(playButton, true);
  // Only this screen stops listening: no call here tells the board to drop what was asked.
  waiting_ = racing_ = false;
}

template <class Track>
void boardScreenT<Track>::update() {
  if (GameObject* s = screen.get(); !s || !s->shown()) return;
  OnlineBoard& board = world().board();
  if (waiting_) {
    OnlineBoard::Pages pages = board.pages();
    // Any state but Asking is an answer, failure included, so the flag drops and the pages are
    // filled in once.
    if (pages.state != OnlineBoard::Pages::State::Asking) {
      waiting_ = false;
      pages_ = pages;
      fill(pages_);
      setText(statusText, pages.state == OnlineBoard::Pages::State::Failed
                              ? fillIn(tr(pages.error.c_str()), {{"detail", pages.detail}})
                              : "");
    }
  }
  // Runs after the pages' block, so when both answer in one frame the race's words are the ones
  // left standing.
  if (racing_) {
    OnlineBoard::Race r = board.raceState();
    // TRANSLATORS: a board's run fetched and checked: it drives as the ghost of the next run.
    setText(statusText,
            r.state == OnlineBoard::Race::State::Ready
                ? fillIn(tr("Ready: your next run at speed {level} races it"), {{"level", std::to_string(level_)}})
                : fillIn(tr(r.message.c_str()), {{"detail", r.detail}}));
    // Cleared only after the text is written, so the final message, ready or failed, stays on
    // screen.
    racing_ = r.state == OnlineBoard::Race::State::Fetching;
  }
}

template <class Track>
void boardScreenT<Track>::fill(const OnlineBoard::Pages& pages) {
  fillPage(pages.week, weekRows, weekMine);
  fillPage(pages.all, allRows, allMine);
}

template <class Track>
void boardScreenT<Track>::fillPage(const OnlineBoard::Page& page, const std::vector<ObjectRef>& rows,
                                   const Ref<Text>& mine) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    GameObject* row = rows[i].get();
    if (!row) continue;
    // Rows past the end of the page are hidden: with 10 rows and 3 entries, indexes 0 to 2 are
    // filled and 3 to 9 switched off.
    if (i >= page.top.size()) {
      row->setActive(false);
      continue;
    }
    const OnlineBoard::Entry& e = page.top[i];
    if (Text* t = row->get<Text>()) {
      // TRANSLATORS: a row of the board: the place ("12th"), the player's name and the score.
      t->text = fillIn(e.mine ? tr("{place}   {name} (you)   {score}") : tr("{place}   {name}   {score}"),
                       {{"place", ordinalText(e.rank)}, {"name", e.name}, {"score", groupedNumberText(e.score)}});
    }
    // An earlier, shorter page may have switched this row off.
    row->setActive(true);
  }
  if (page.mine) {
    // TRANSLATORS: under the board: {place} is "12th", {players} how many are on the board.
    setText(mine, fillIn(tr("Your place: {place} of {players}, {score}"),
                         {{"place", ordinalText(page.mine->rank)},
                          {"players", groupedNumberText(static_cast<float>(page.players))},
                          {"score", groupedNumberText(page.mine->score)}}));
  } else {
    // TRANSLATORS: how many players the board holds. English says "players" for one too.
    const auto players = static_cast<unsigned long>(std::max(page.players, 0));
    // Without a place of the player's own the line gives just the board's size, and is blank when
    // that is zero or less.
    setText(mine, page.players > 0 ? fillIn(trn("{count} players", "{count} players", players),
                                            {{"count", groupedNumberText(static_cast<float>(page.players))}})
                                   : "");
  }
}

template <class Track>
void boardScreenT<Track>::race(const std::vector<OnlineBoard::Entry>& list, float row) {
  // Rows count from 1. Written as a negation, the first test also turns away NaN; a fraction is
  // cut off below, so 2.7 picks index 1.
  if (!(row >= 1) || row > static_cast<float>(list.size())) return;
  const OnlineBoard::Entry& e = list[static_cast<std::size_t>(row) - 1];
  world().board().race(e.run, world().sceneName(), level_);
  racing_ = true;
  setText(statusText, tr("Fetching the run..."));
}

template <class Track>
void boardScreenT<Track>::raceWeek(float row) {
  race(pages_.week.top, row);
}

template <class Track>
void boardScreenT<Track>::raceAll(float row) {
  race(pages_.all.top, row);
}

template <class Track>
void boardScreenT<Track>::describe(TypeBuilder<boardScreenT>& t) {
  t.field("screen", &boardScreenT::screen)
      .field("playButton", &boardScreenT::playButton)
      .field("titleText", &boardScreenT::titleText)
      .field("statusText", &boardScreenT::statusText)
      .field("weekMine", &boardScreenT::weekMine)
      .field("allMine", &boardScreenT::allMine)
      .field("weekRows", &boardScreenT::weekRows)
      .field("allRows", &boardScreenT::allRows)
      .field("trackName", &boardScreenT::trackName)
      .operation("avaa", &boardScreenT::avaa)
      .operation("sulje", &boardScreenT::sulje)
      .operation("raceWeek", &boardScreenT::raceWeek)
      .operation("raceAll", &boardScreenT::raceAll);
}

// The method bodies live in this source file, so each track needs its instantiation here or its
// users fail to link.
template class boardScreenT<Track1>;
template class boardScreenT<Track2>;

}  // namespace lumora
