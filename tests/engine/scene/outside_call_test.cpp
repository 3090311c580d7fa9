// Outside calls (clicks, slider moves, script calls) name their object by path and place among
// the shown objects of that path, so that a recorded call reaches the same object when the run
// is played again, whatever other objects (a ghost car) took slots in the world meanwhile.
#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

class Counter : public Component {
 public:
  float hits = 0;
  void hit() { hits += 1; }
  void add(float v) { hits += v; }
  static void describe(TypeBuilder<Counter>& t) { t.operation("hit", &Counter::hit).operation("add", &Counter::add); }
};

class OutsideCalls : public ::testing::Test {
 protected:
  TestWorld w{[](Registry& r) { r.add<Counter>("Counter"); }};
  std::vector<GameObject*> plays;  // the three objects named Play, in the order made

  void SetUp() override {
    w.load(R"({"objects": [
      {"name": "Menu", "children": [{"name": "Play", "components": [{"type": "Counter"}]},
                                    {"name": "Play", "components": [{"type": "Counter"}]}]},
      {"name": "Other", "children": [{"name": "Play", "components": [{"type": "Counter"}]}]}]})");
    for (GameObject* o : w.world->objects()) {
      if (o->name() == "Play") plays.push_back(o);
    }
    ASSERT_EQ(plays.size(), 3u);
  }
  float hits(int i) const { return plays[static_cast<std::size_t>(i)]->get<Counter>()->hits; }
  OutsideCall callTo(GameObject& o, const char* operation = "hit") {
    OutsideCall c{.path = {}, .ordinal = 0, .type = "Counter", .operation = operation, .argument = {}};
    w.world->describeTarget(o, c);
    return c;
  }
};

TEST_F(OutsideCalls, ReachTheObjectTheyWereMadeFor) {
  OutsideCall second = callTo(*plays[1]);
  EXPECT_EQ(second.path, "Menu/Play");
  EXPECT_EQ(second.ordinal, 1u);
  EXPECT_TRUE(w.world->deliver(second));
  EXPECT_EQ(hits(0), 0);
  EXPECT_EQ(hits(1), 1);
  EXPECT_EQ(hits(2), 0) << "another path is another object";

  // Objects made since, listed or not, change nothing for a call described before them.
  w.world->createUnlistedObject("Play");
  w.world->createObject("Menu");
  EXPECT_TRUE(w.world->deliver(second));
  EXPECT_EQ(hits(1), 2);

  // Hidden objects are not counted: with the first hidden, the second is the first shown.
  plays[0]->setActive(false);
  EXPECT_EQ(callTo(*plays[1]).ordinal, 0u);
  EXPECT_FALSE(w.world->deliver(second)) << "the second shown Menu/Play is no more";
  EXPECT_EQ(hits(0), 0);
}

TEST_F(OutsideCalls, ThatFitNoOperationAreRefusedAndScriptCallsFindTheFirstComponent) {
  OutsideCall c = callTo(*plays[0], "add");
  EXPECT_FALSE(w.world->deliver(c)) << "an operation that takes a number, given none";
  c.argument = 5;
  EXPECT_TRUE(w.world->deliver(c));
  EXPECT_EQ(hits(0), 5);
  c.operation = "nothing";
  EXPECT_FALSE(w.world->deliver(c));

  OutsideCall anywhere{.path = {}, .ordinal = 0, .type = "Counter", .operation = "hit", .argument = {}};
  EXPECT_TRUE(w.world->deliver(anywhere));
  EXPECT_EQ(hits(0), 6) << "no path: the first component of the type";
}

}  // namespace
}  // namespace lumora::test
