// What stands still: instances join the kept image once settled (a first frame all at once),
// leave it the frame they move or go, and the image is drawn again exactly when what it holds
// changes.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/StillSet.h"

namespace lumora::test {
namespace {

constexpr std::size_t kStride = 2;

/// A frame's instances: object index i drawn with mesh `mesh` at row {x, 0}.
struct Frame {
  std::vector<DrawKey> keys;
  std::vector<float> rows;
  void add(std::uint32_t object, float x, const void* mesh = nullptr) {
    keys.push_back({ObjectId{object, 1}, mesh});
    rows.insert(rows.end(), {x, 0});
  }
};

struct Feeder {
  StillSet set;
  int redraws = 0;
  /// Feeds `frames` identical frames; returns the last verdict.
  StillSet::Verdict feed(const Frame& f, int frames = 1, bool invalidated = false) {
    StillSet::Verdict v;
    for (int i = 0; i < frames; ++i) {
      v = set.update(f.keys, f.rows, kStride, invalidated && i == 0);
      redraws += v.redraw;
    }
    return v;
  }
};

TEST(StillSet, AFirstFrameIsKeptWholeAndWhatMovesLeavesOnTheNext) {
  Feeder run;
  StillSet::Verdict v;
  // Object 1 stands still, object 2 moves every frame.
  for (int frame = 0; frame < StillSet::kSettleFrames + 5; ++frame) {
    Frame f;
    f.add(1, 0);
    f.add(2, static_cast<float>(frame));
    v = run.feed(f);
    EXPECT_TRUE(v.kept[0]) << "frame " << frame;
    EXPECT_EQ(v.kept[1], frame == 0) << "frame " << frame;
  }
  EXPECT_EQ(run.redraws, 2) << "the first frame whole, then without what moved";
}

TEST(StillSet, SettledNewcomersJoinTogetherAndMovingOnesNever) {
  Feeder run;
  Frame first;
  first.add(9, 0);
  run.feed(first);
  StillSet::Verdict v;
  // Beside a kept object, object 1 comes to stand still and object 2 moves every frame.
  for (int frame = 0; frame < StillSet::kSettleFrames + StillSet::kJoinWaitFrames + 2; ++frame) {
    Frame f;
    f.add(9, 0);
    f.add(1, 0);
    f.add(2, static_cast<float>(frame));
    v = run.feed(f);
    if (frame < StillSet::kSettleFrames) {
      EXPECT_FALSE(v.kept[1]) << "frame " << frame;
    }
  }
  EXPECT_TRUE(v.kept[1]);
  EXPECT_FALSE(v.kept[2]);
  EXPECT_EQ(run.redraws, 2) << "the first frame, then the settled newcomer once";
}

TEST(StillSet, AKeptInstanceLeavesTheFrameItMovesHidesOrChangesMesh) {
  int meshA = 0, meshB = 0;
  struct Case {
    const char* what;
    void (*change)(Frame&, const void* b);
  };
  const Case cases[] = {
      {"moves", [](Frame& f, const void*) { f.rows[0] = 5; }},
      {"is hidden", [](Frame& f, const void*) { f = Frame{}; }},
      {"draws another mesh", [](Frame& f, const void* b) { f.keys[0].mesh = b; }},
  };
  for (const Case& c : cases) {
    Feeder run;
    Frame still;
    still.add(1, 0, &meshA);
    still.add(2, 0);  // stays as it is: the changed frame is not one of newcomers only
    ASSERT_TRUE(run.feed(still, StillSet::kSettleFrames + 1).kept[0]) << c.what;
    int before = run.redraws;
    Frame changed = still;
    c.change(changed, &meshB);
    StillSet::Verdict v = run.feed(changed);
    EXPECT_TRUE(v.redraw) << c.what;
    EXPECT_TRUE(v.kept.empty() || !v.kept[0]) << c.what;
    EXPECT_EQ(run.redraws, before + 1) << c.what;
    // Standing again, it settles and joins once more.
    v = run.feed(changed, StillSet::kSettleFrames + StillSet::kJoinWaitFrames + 1);
    EXPECT_TRUE(v.kept.empty() || v.kept[0]) << c.what;
  }
}

TEST(StillSet, NewcomersWaitForARedrawOrTheirTurn) {
  Feeder run;
  Frame f;
  f.add(1, 0);
  run.feed(f, StillSet::kSettleFrames + 1);
  ASSERT_EQ(run.redraws, 1);
  // A second object comes to rest: it waits, drawn every frame, then joins with one redraw.
  f.add(2, 0);
  StillSet::Verdict v = run.feed(f, StillSet::kSettleFrames + StillSet::kJoinWaitFrames);
  EXPECT_FALSE(v.kept[1]);
  EXPECT_EQ(run.redraws, 1);
  v = run.feed(f);
  EXPECT_TRUE(v.kept[1]);
  EXPECT_EQ(run.redraws, 2);
  // An invalidated image is drawn again with what has settled, a third object that has not yet
  // settled stays out.
  f.add(3, 0);
  v = run.feed(f, 1, true);
  EXPECT_TRUE(v.redraw);
  EXPECT_TRUE(v.kept[0] && v.kept[1]);
  EXPECT_FALSE(v.kept[2]);
}

TEST(StillSet, AKeyDrawnTwiceInAFrameIsNeverKept) {
  Feeder run;
  Frame f;
  f.add(1, 0);
  f.add(1, 0);
  f.add(2, 0);
  StillSet::Verdict v = run.feed(f, StillSet::kSettleFrames + StillSet::kJoinWaitFrames + 2);
  EXPECT_FALSE(v.kept[0]);
  EXPECT_FALSE(v.kept[1]);
  EXPECT_TRUE(v.kept[2]);
}

}  // namespace
}  // namespace lumora::test
