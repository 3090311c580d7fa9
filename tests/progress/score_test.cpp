// The score: one point per step from the step that starts the count, the end-of-run work once
// per run, records replaced only when strictly beaten, the record label of the chosen level, the
// unlock check half a second after the run, and scenes that lack a part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "progress/ProgressScene.h"

namespace lumora::test {
namespace {

TEST(Score, CountsFromTheStartingStepAndClosesTheRunOnceWhenTheCarGoes) {
  ProgressRig<Track1> r;
  r.placeCar();
  r.frames(3);
  EXPECT_EQ(r.score().pisteet, 0) << "no count before the run starts";
  EXPECT_FALSE(r.score().playing);

  r.speed().playing = true;
  r.frames(1);
  EXPECT_EQ(r.score().pisteet, 1) << "the first point comes in the step that starts the count";
  EXPECT_TRUE(r.score().playing);
  EXPECT_EQ(r.label("ScoreLabel"), "Score 1");
  EXPECT_EQ(r.label("Congrats"), " ");
  r.frames(9);
  EXPECT_EQ(r.score().pisteet, 10);

  r.score().pisteet += 100;  // a pickup
  r.crash();
  r.frames(1);  // the car is still there in this step and earns its last point
  EXPECT_FALSE(r.has("totalDrived"));
  r.frames(1);  // the first step without the car
  EXPECT_EQ(r.saved("ennatys2"), 111);
  EXPECT_EQ(r.saved("totalDrived"), 111);
  EXPECT_EQ(r.label("RecordLabel"), "Highscore   111");
  EXPECT_EQ(r.label("Congrats"), "New Highscore!\n111");
  r.frames(60);
  EXPECT_EQ(r.saved("totalDrived"), 111) << "the end of a run is booked once";
  EXPECT_EQ(r.label("Congrats"), "New Highscore!\n111") << "the message stays until the next count";

  // The next run: the count starts afresh, blanks the message, and a lower result only adds to
  // the total.
  r.placeCar();
  r.speed().playing = true;
  r.frames(1);
  EXPECT_EQ(r.score().pisteet, 1);
  EXPECT_EQ(r.label("Congrats"), " ");
  r.frames(4);
  r.crash();
  r.frames(2);
  EXPECT_EQ(r.saved("ennatys2"), 111);
  EXPECT_EQ(r.saved("totalDrived"), 111 + 6);
  EXPECT_EQ(r.label("RecordLabel"), "Highscore   111");
  EXPECT_EQ(r.label("Congrats"), " ");
}

TEST(Score, ACarThatVanishesWithoutACrashEndsTheRunOnceAndStallsTheNextCount) {
  ProgressRig<Track1> r;
  r.placeCar();
  r.speed().playing = true;
  r.frames(5);
  r.removeCar();  // gone, but nobody cleared the run flags
  r.frames(3);
  EXPECT_EQ(r.saved("totalDrived"), 6);
  r.placeCar();
  r.frames(10);
  EXPECT_EQ(r.score().pisteet, 6) << "playing is still set, so no new count begins";
  EXPECT_EQ(r.saved("totalDrived"), 6);

  r.score().playing = false;  // the crash's part
  r.frames(1);
  EXPECT_EQ(r.score().pisteet, 1);
}

template <class Track>
void recordCase(int level, const std::string& key, float record, float points, bool replaced, const std::string& label,
                const std::string& message) {
  ProgressRig<Track> r({{key, record}, {"totalDrived", 1000}});
  r.speed().vaikeustaso = static_cast<float>(level);
  r.placeCar();
  r.speed().playing = true;
  r.frames(3);
  r.crash();
  r.frames(1);
  r.score().pisteet = points;  // what the run ends with
  r.frames(1);
  std::string what = key + " " + std::to_string(record) + " against " + std::to_string(points);
  EXPECT_EQ(r.saved(key), replaced ? points : record) << what;
  EXPECT_EQ(r.saved("totalDrived"), 1000 + points) << what;
  EXPECT_EQ(r.label("RecordLabel"), label) << what;
  EXPECT_EQ(r.label("Congrats"), message) << what;
  for (int other = 1; other <= 8; ++other) {
    std::string otherKey = "ennatys" + std::to_string(other);
    if (otherKey != key) {
      EXPECT_FALSE(r.has(otherKey)) << what << ": only the level's own record is touched";
    }
  }
}

TEST(Score, ReplacesTheLevelsRecordOnlyWhenStrictlyBeaten) {
  struct Case {
    int level;
    const char* key1;
    const char* key2;
    float record, points;
    bool replaced;
    const char* label;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{
           {1, "ennatys1", "ennatys5", 0, 1, true, "Highscore   1", "New Highscore!\n1"},
           {2, "ennatys2", "ennatys6", 500, 500, false, "Highscore   500", " "},  // equal is not beaten
           {3, "ennatys3", "ennatys7", 500, 501, true, "Highscore   501", "New Highscore!\n501"},
           {4, "ennatys4", "ennatys8", 800, 799, false, "Highscore   800", " "},
           {2, "ennatys2", "ennatys6", 0, 0, false, "Highscore   0", " "},  // no points still add 0 to the total
           {1, "ennatys1", "ennatys5", -5, 0, true, "Highscore   0", "New Highscore!\n0"},  // an edited negative record
           {4, "ennatys4", "ennatys8", 1e30f, 5000, false, "Highscore   1E+30", " "},
       }) {
    recordCase<Track1>(c.level, c.key1, c.record, c.points, c.replaced, c.label, c.message);
    recordCase<Track2>(c.level, c.key2, c.record, c.points, c.replaced, c.label, c.message);
  }
}

TEST(Score, RecordLabelShowsTheChosenLevelsRecordWithinOneStep) {
  ProgressRig<Track1> r({{"ennatys1", 11}, {"ennatys2", 22}, {"ennatys3", 1234567}, {"ennatys4", 1e30f}});
  struct Case {
    float level;
    const char* label;
  };
  for (const Case& c : std::vector<Case>{
           {1, "Highscore   11"},
           {4, "Highscore   1E+30"},
           {2.5f, "Highscore   1E+30"},  // no such level: the label keeps its text
           {0, "Highscore   1E+30"},
           {3, "Highscore   1234567"},
           {2, "Highscore   22"},
       }) {
    r.speed().vaikeustaso = c.level;
    r.frames(1);
    EXPECT_EQ(r.label("RecordLabel"), c.label) << "level " << c.level;
  }

  // A run cannot start at a level that is not 1 to 4.
  r.speed().vaikeustaso = 2.5f;
  r.placeCar();
  r.speed().playing = true;
  r.frames(5);
  EXPECT_FALSE(r.score().playing);
  EXPECT_EQ(r.score().pisteet, 0);
}

TEST(Score, AsksForTheUnlockCheckHalfASecondAfterTheRun) {
  ProgressRig<Track1> r({{"snowmenSmashed", 10}});
  r.placeCar();
  r.speed().playing = true;
  r.frames(3);
  r.crash();
  r.frames(1);
  ASSERT_FALSE(r.has("totalDrived"));
  r.frames(1);  // the run ends in this frame's step
  ASSERT_TRUE(r.has("totalDrived"));
  // 0.5 s is 25 steps: the check runs in the 25th frame after the one that ended the run.
  r.frames(24);
  EXPECT_FALSE(r.shown("CarNotice"));
  EXPECT_FALSE(r.has("Notif1"));
  r.frames(1);
  EXPECT_TRUE(r.shown("CarNotice"));
  EXPECT_EQ(r.saved("Notif1"), 1);
}

TEST(Score, TheTrack2ScoreAsksTheTrack2Notices) {
  ProgressRig<Track2> r({{"presentsCollected", 10}, {"snowmenSmashed", 10}});
  r.placeCar();
  r.speed().playing = true;
  r.frames(2);
  r.crash();
  r.frames(30);
  EXPECT_EQ(r.saved("Notif6"), 1);
  EXPECT_FALSE(r.has("Notif1"));
}

TEST(Score, AScenePartMissingNeverStopsTheBookkeeping) {
  struct Case {
    const char* what;
    std::vector<std::string> objects;
    bool counts;
  };
  const std::string bareNotification = R"({"name": "Notification"})";
  const std::string bareScore = R"({"name": "Score", "components": [{"type": "Score"}]})";
  for (const Case& c : std::vector<Case>{
           {"no Notification", {kSpeedNumber, kScoreObject, kCanvas}, true},
           {"a Notification without the notices", {kSpeedNumber, kScoreObject, bareNotification, kCanvas}, true},
           {"no labels", {kSpeedNumber, bareScore, kNotification, kCanvas}, true},
           {"no SpeedNumber", {kScoreObject, kNotification, kCanvas}, false},
       }) {
    ProgressRig<Track1> r({{"snowmenSmashed", 10}}, c.objects);
    r.placeCar();
    if (c.counts) r.speed().playing = true;
    r.frames(4);
    r.removeCar();
    EXPECT_NO_THROW(r.frames(40)) << c.what;
    EXPECT_EQ(r.saved("totalDrived"), c.counts ? 5 : 0) << c.what;
    EXPECT_EQ(r.saved("ennatys2"), c.counts ? 5 : 0) << c.what;
  }
}

}  // namespace
}  // namespace lumora::test
