// The board as the game shows it, on the real Countryside, headless, with a board of the test's
// own: the settings' switch and its name field, the card's word on a run sent to the board, and
// the board screen with its lists and "Race this run".
#include <gtest/gtest.h>

#include <string>

#include "core/SpeedSettings.h"
#include "engine/application/OnlineBoard.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Widgets.h"
#include "game/Components.h"
#include "hud/boardScreen.h"
#include "settings/boardSwitch.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

/// A board that answers as the test says, and remembers what the game asked of it.
struct FakeBoard : OnlineBoard {
  Settings now;
  std::string refusal;  ///< what optIn answers
  std::uint64_t handed = 0;
  std::optional<RunState> state;
  Pages answer;
  std::string raced;
  int racedLevel = 0;
  int optOuts = 0;

  Settings settings() const override { return now; }
  std::string optIn(const std::string& name, const std::string& address) override {
    if (refusal.empty()) now = {true, name, address};
    return refusal;
  }
  void optOut() override {
    now.on = false;
    ++optOuts;
  }
  std::string suggestedName() const override { return "Jolly Owl 12"; }
  std::uint64_t runsHanded() const override { return handed; }
  std::optional<RunState> runAfter(std::uint64_t h, const std::string& scene, int level) const override {
    return h < handed && scene == "LumoraScene" && level == 2 ? state : std::nullopt;
  }
  void askPages(const std::string&, int) override {}
  Pages pages() const override { return answer; }
  void race(const std::string& run, const std::string&, int level) override {
    raced = run;
    racedLevel = level;
  }
  Race raceState() const override { return {Race::State::Ready, "Ready: your next run at speed 2 races it", ""}; }
};

struct Countryside {
  FakeBoard board;
  TestWorld w{registerGameComponents, LUMORA_REAL_ASSETS};
  Countryside() {
    w.world->setBoard(&board);
    w.world->loadSceneNow("LumoraScene");
    for (int i = 0; i < 300 && !w.find("auto(Clone)"); ++i) w.frames(1);
    w.frames(1);
  }
  void click(const char* name) {
    w.find(name).get<Button>()->click();
    w.frames(1);
  }
  const std::string& text(const char* name) const { return w.object(name).get<Text>()->text; }
  bool shown(const char* name) const { return static_cast<bool>(w.find(name)); }
};

TEST(BoardInTheGame, TheSwitchAsksForANameBeforeAnythingIsSent) {
  Countryside t;
  t.board.now.address = "http://127.0.0.1:8080";  // as --board left it
  t.click("OpenSettings");
  EXPECT_EQ(t.text("BoardSwitch"), "Online board off");
  t.click("BoardSwitch");
  ASSERT_TRUE(t.shown("BoardOptIn"));
  EXPECT_EQ(t.w.component<TextField>("NameField").value, "Jolly Owl 12");  // the suggestion, to keep
  EXPECT_EQ(t.w.component<TextField>("AddressField").value, "http://127.0.0.1:8080");

  // Typing: what is typed goes to the field that has the keyboard, Backspace takes a character.
  t.w.input.typeText("\b\b3\xC3\xA9");  // "12" goes, "3é" comes
  t.w.frames(1);
  EXPECT_EQ(t.w.component<TextField>("NameField").value, "Jolly Owl 3\xC3\xA9");
  EXPECT_EQ(t.text("NameField"), "Jolly Owl 3\xC3\xA9|");
  EXPECT_TRUE(t.w.input.textWanted());
  t.w.input.typeText("123456789012345");  // past 20 characters: the rest is left out
  t.w.frames(1);
  EXPECT_EQ(t.w.component<TextField>("NameField").value,
            "Jolly Owl 3\xC3\xA9"
            "12345678");
  EXPECT_EQ(t.w.component<TextField>("AddressField").value, "http://127.0.0.1:8080");

  t.board.refusal = "The name may have 1 to 20 characters";
  t.w.input.pressKey(Key::Return);  // Return is OK too
  t.w.frames(1);
  EXPECT_TRUE(t.shown("BoardOptIn"));
  EXPECT_EQ(t.text("Message"), t.board.refusal);
  EXPECT_FALSE(t.board.now.on);

  t.board.refusal = "";
  t.w.input.pressKey(Key::Space);  // and so is a controller's A
  t.w.frames(1);
  EXPECT_FALSE(t.shown("BoardOptIn"));
  EXPECT_TRUE(t.board.now.on);
  EXPECT_EQ(t.board.now.name,
            "Jolly Owl 3\xC3\xA9"
            "12345678");
  EXPECT_EQ(t.text("BoardSwitch"), "Online board on");
  EXPECT_FALSE(t.w.input.textWanted());

  t.click("BoardSwitch");  // on: a click turns it off
  EXPECT_EQ(t.board.optOuts, 1);
  EXPECT_EQ(t.text("BoardSwitch"), "Online board off");
  EXPECT_FALSE(t.shown("BoardOptIn"));
}

/// Plays a run on untouched until the car leaves the road, and a second more.
void playARun(Countryside& t) {
  t.w.input.pressKey(Key::Space);
  t.w.frames(1);
  for (int i = 0; i < 60 * 60 && t.w.component<SpeedSettings>("SpeedNumber").playing; ++i) t.w.frames(1);
  t.w.frames(60);
}

TEST(BoardInTheGame, TheCardSaysHowTheBoardTakesTheRunWithoutWaitingForIt) {
  Countryside t;
  for (int i = 0; i < 300 && !t.w.find("auto(Clone)"); ++i) t.w.frames(1);
  playARun(t);
  ASSERT_TRUE(t.shown("ResultCard"));
  EXPECT_EQ(t.text("CardBoard"), "") << "a run the board never had";

  using Kind = OnlineBoard::RunState::Kind;
  struct Case {
    OnlineBoard::RunState state;
    const char* says;
  } cases[] = {
      {{Kind::Offline, 0, 0, ""}, "Board offline: will send later"},
      {{Kind::Sent, 0, 0, ""}, "Sent to the board"},
      {{Kind::Ranked, 12, 340, ""}, "12th of 340 this week on the Countryside, speed 2"},
  };
  t.board.handed = 1;
  for (const Case& c : cases) {
    t.board.state = c.state;
    t.w.frames(1);
    EXPECT_EQ(t.text("CardBoard"), c.says);
  }
  t.board.state = {Kind::Sent, 0, 0, ""};
  t.w.frames(1);
  EXPECT_EQ(t.text("CardBoard"), cases[2].says) << "the rank is the board's last word";

  for (int i = 0; i < 300 && !t.w.find("auto(Clone)"); ++i) t.w.frames(1);
  playARun(t);
  EXPECT_EQ(t.text("CardBoard"), "") << "the next run's card waits for a run of its own";
  t.board.handed = 2;
  t.board.state = {Kind::Refused, 0, 0, "it does not play as it claims"};
  t.w.frames(1);
  EXPECT_EQ(t.text("CardBoard"), "The board refused the run: it does not play as it claims");
}

TEST(BoardInTheGame, TheBoardScreenListsTheBestAndRacesOne) {
  Countryside t;
  using Entry = OnlineBoard::Entry;
  t.board.answer.state = OnlineBoard::Pages::State::Ready;
  t.board.answer.week = {
      2,
      {{1, "Comet", 4321, std::string(64, 'c'), false}, {2, "Snowy Fox", 1234, std::string(64, 'f'), true}},
      Entry{2, "Snowy Fox", 1234, std::string(64, 'f'), true}};
  t.board.answer.all = {340, {{1, "Robin", 9999, std::string(64, 'r'), false}}, std::nullopt};
  t.click("OpenBoard");
  ASSERT_TRUE(t.shown("BoardScreen"));
  EXPECT_FALSE(t.shown("Play"));
  EXPECT_EQ(t.text("BoardTitle"), "The Countryside, speed 2");
  EXPECT_EQ(t.text("Week1"), "1st   Comet   4,321");
  EXPECT_EQ(t.text("Week2"), "2nd   Snowy Fox (you)   1,234");
  EXPECT_FALSE(t.shown("Week3"));
  EXPECT_EQ(t.text("All1"), "1st   Robin   9,999");
  EXPECT_EQ(t.text("WeekMine"), "Your place: 2nd of 2, 1,234");
  EXPECT_EQ(t.text("AllMine"), "340 players");

  t.w.component<boardScreen>("BoardMenu").raceAll(1);  // the first row's "Race this run"
  t.w.frames(1);
  EXPECT_EQ(t.board.raced, std::string(64, 'r'));
  EXPECT_EQ(t.board.racedLevel, 2);
  EXPECT_EQ(t.text("BoardStatus"), "Ready: your next run at speed 2 races it");
  t.w.component<boardScreen>("BoardMenu").raceWeek(7);  // a row with no run: nothing
  EXPECT_EQ(t.board.raced, std::string(64, 'r'));

  t.w.component<boardScreen>("BoardMenu").sulje();
  t.w.frames(1);
  EXPECT_FALSE(t.shown("BoardScreen"));
  EXPECT_TRUE(t.shown("Play"));
}

}  // namespace
}  // namespace lumora::test
