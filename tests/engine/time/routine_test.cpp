// Timed sequences and delayed calls: when each part runs, and that both end with their object.
#include <gtest/gtest.h>

#include "support/TestWorld.h"

namespace lumora::test {
namespace {

/// Runs a sequence of parts separated by `waits`, noting the frame of each part.
class Sequencer : public Component {
 public:
  std::vector<float> waits;          ///< seconds between parts
  std::vector<std::uint64_t> parts;  ///< frame of each part run
  std::vector<std::uint64_t> pings;  ///< frame of each delayed ping
  bool startInStart = true;

  void start() override {
    if (startInStart) begin();
  }
  void begin() { startRoutine(run()); }
  Routine run() {
    parts.push_back(world().time().frameCount);
    for (float w : waits) {
      co_await wait(w);
      parts.push_back(world().time().frameCount);
    }
  }
  void ping() { pings.push_back(world().time().frameCount); }
  static void describe(TypeBuilder<Sequencer>& t) { t.operation("ping", &Sequencer::ping); }
};

struct Fixture {
  TestWorld w{[](Registry& r) { r.add<Sequencer>("Sequencer"); }};
  Sequencer& seq;
  explicit Fixture(std::vector<float> waits)
      : seq((w.load(R"({"objects": [{"name": "S", "components": [{"type": "Sequencer"}]}]})"),
             w.component<Sequencer>("S"))) {
    seq.waits = std::move(waits);
  }
};

TEST(Routine, RunsItsFirstPartAtOnceAndEachLaterPartAtTheFirstFrameAfterItsWait) {
  struct Case {
    std::vector<float> waits;
    std::vector<std::uint64_t> frames;
  };
  // Frame n runs at n/60 s. Started in frame 1: 0.1 s ends at 7/60, so the part runs in frame 7.
  for (const Case& c : std::vector<Case>{
           {{0.1f, 0.1f, 0.1f}, {1, 7, 13, 19}},
           {{0.0f, 0.0f}, {1, 2, 3}},  // a zero wait still yields to the next frame
           {{0.5f}, {1, 31}},
           {{0.11f}, {1, 8}},  // 0.11 s has not elapsed at frame 7
       }) {
    Fixture f(c.waits);
    f.w.frames(40);
    EXPECT_EQ(f.seq.parts, c.frames) << "waits of " << c.waits.front();
  }
}

TEST(Routine, EndsWhenItsObjectIsDestroyedOrHidden) {
  Fixture destroyed({0.1f, 0.1f, 0.1f});
  destroyed.w.frames(8);  // parts at 1 and 7
  destroyed.w.world->destroy(destroyed.w.object("S"));
  destroyed.w.frames(1);
  EXPECT_EQ(destroyed.w.world->scheduler().pendingCount(), 0u);

  Fixture hidden({0.1f, 0.1f, 0.1f});
  hidden.w.frames(8);
  hidden.w.object("S").setActive(false);
  hidden.w.object("S").setActive(true);  // showing again does not bring the sequence back
  hidden.w.frames(30);
  EXPECT_EQ(hidden.seq.parts, (std::vector<std::uint64_t>{1, 7}));
}

TEST(Routine, OnAHiddenObjectRunsOnlyItsFirstPart) {
  Fixture f({0.1f});
  f.seq.startInStart = false;
  f.w.object("S").setActive(false);
  f.seq.begin();
  f.w.frames(20);
  EXPECT_EQ(f.seq.parts, (std::vector<std::uint64_t>{0}));
}

TEST(DelayedCall, RunsOnceAfterItsDelayAlsoWhileHiddenButNotAfterDestruction) {
  Fixture f({});
  f.w.frames(1);
  f.seq.invoke("ping", 0.5f);  // made at 1/60 s: due at 31/60
  f.w.object("S").setActive(false);
  f.w.frames(60);
  EXPECT_EQ(f.seq.pings, (std::vector<std::uint64_t>{31}));

  f.seq.invoke("ping", 0.1f);
  f.w.world->destroy(f.w.object("S"));
  f.w.frames(1);  // destruction at the end of this frame, before the call is due
  EXPECT_EQ(f.w.world->scheduler().pendingCount(), 0u);
}

TEST(DelayedCall, AnUnknownOperationIsAnErrorNotSilence) {
  Fixture f({});
  EXPECT_THROW(f.seq.invoke("pong", 1), std::invalid_argument);
}

}  // namespace
}  // namespace lumora::test
