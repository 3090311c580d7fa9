// The proving ground, played headless through the real program as a player would: the car
// placed, the run started with Space, the crash into the wall, the record and the total, and a
// change of car in the shop.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

struct Outcome {
  ProcessResult process;
  nlohmann::json store, scene;
};

class ProvingGround : public ::testing::Test {
 protected:
  TempDir dir;
  std::string data() const { return (dir.path() / "data").string(); }

  void set(const std::string& key, const std::string& value) {
    ASSERT_EQ(runLumora({"store", "set", key, value, "--data-dir", data()}).status, 0);
  }

  Outcome play(const std::string& script, double seconds) {
    std::ofstream(dir.path() / "input.txt") << script;
    Outcome o;
    o.process = runLumora({"--headless", "--scene", "ProvingGround", "--seed", "1", "--seconds",
                           std::to_string(seconds), "--input", (dir.path() / "input.txt").string(), "--dump-store",
                           "--dump-scene", "--data-dir", data()});
    EXPECT_EQ(o.process.status, 0) << o.process.err;
    std::istringstream out(o.process.out);
    out >> o.store >> o.scene;
    return o;
  }

  static const nlohmann::json* object(const nlohmann::json& scene, const std::string& name) {
    for (const auto& o : scene) {
      if (o["name"] == name) return &o;
    }
    return nullptr;
  }
};

TEST_F(ProvingGround, ARunIntoTheWallSetsTheRecordAndTheTotalAndTheNextRunAddsToTheTotal) {
  Outcome first = play("1.5 key Space\n", 9);
  float points = first.store.value("ennatys2", 0.0f);
  EXPECT_GT(points, 50) << "the car drove for a while before the wall";
  EXPECT_EQ(first.store.value("totalDrived", 0.0f), points);
  EXPECT_TRUE(object(first.scene, "auto(Clone)")) << "the next car stands at the start";
  EXPECT_TRUE(object(first.scene, "explosion(Clone)")) << "the crash left its explosion";

  Outcome second = play("1.5 key Space\n", 9);
  EXPECT_EQ(second.store.value("ennatys2", 0.0f), points) << "the same run does not beat its own record";
  EXPECT_EQ(second.store.value("totalDrived", 0.0f), 2 * points);
}

TEST_F(ProvingGround, ALockedCarChangesNothingButTheInfoText) {
  Outcome o = play("1.5 call ShopMenu.SelectCar2\n", 3);
  EXPECT_FALSE(o.store.contains("carSave"));
  EXPECT_TRUE(object(o.scene, "auto(Clone)")) << "car 1 stays";
}

TEST_F(ProvingGround, AnUnlockedCarIsSavedAndStandsAtTheStartASecondLater) {
  // The press at 1.5 s removes car 1 at once; car 2 is placed one second after the spawner sees
  // the start empty: absent at 2.4 s, present at 2.6 s.
  for (double seconds : {2.4, 2.6}) {
    ASSERT_EQ(runLumora({"store", "erase", "--data-dir", data()}).status, 0);
    set("snowmenSmashed", "10");
    Outcome o = play("1.5 call ShopMenu.SelectCar2\n", seconds);
    EXPECT_EQ(o.store["carSave"], 2);
    const nlohmann::json* car = object(o.scene, "auto(Clone)");
    if (seconds < 2.5) {
      EXPECT_FALSE(car) << "the old car is gone and the new one not yet there";
    } else {
      ASSERT_TRUE(car);
      EXPECT_EQ((*car)["position"], nlohmann::json::parse("[0, 0, 0]"));
    }
  }
}

TEST_F(ProvingGround, ASnowmanOnTheRoadIsSmashedForAHundredPoints) {
  // The first run ends before the spawner's first snowman (5 to 9 s in); the second drives
  // through it. Both runs last the same number of steps, so the second scores 100 more.
  Outcome o = play("1.5 key Space\n12 key Space\n", 20);
  EXPECT_EQ(o.store["snowmenSmashed"], 1);
  float record = o.store.value("ennatys2", 0.0f);
  float firstRun = o.store.value("totalDrived", 0.0f) - record;
  EXPECT_GT(firstRun, 50);
  EXPECT_EQ(record, firstRun + 100);
}

}  // namespace
}  // namespace lumora::test
