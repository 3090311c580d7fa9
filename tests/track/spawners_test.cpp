// The roadside spawners: nothing while an object of the searched name is shown; once it is gone,
// one copy a whole number of 5 to 9 seconds after the frame that saw it gone, from the draws in
// their order, at the drawn spawn point as it stands when the copy is made; copies without the
// searched name keep coming; a spawner missing a part places nothing and does not crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/random/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/Components.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

/// This folder's assets: lahjaA and lahjaB (a "lahja" inside), ukko (a "lumiukko" inside),
/// tonttu, and box, which holds none of the searched names.
std::string assets() { return (std::filesystem::path(LUMORA_TEST_ASSETS).parent_path() / "track" / "assets").string(); }

constexpr int kFramesPerSecond = 60;

/// What one wait of a spawner should come to, drawn from a generator like the world's.
struct Draw {
  int point = 0;    ///< spawn point index
  int prefab = 0;   ///< template index
  int seconds = 0;  ///< the delay
};

struct SpawnerCase {
  const char* type;
  std::string fields;               ///< the spawner's template fields
  std::string searched;             ///< the name it waits on
  std::vector<std::string> copies;  ///< the copies' top names, by template index
  int points;                       ///< how many spawn points it has
  std::function<Draw(Random&)> draw;
};

const std::vector<SpawnerCase>& spawners() {
  static const std::vector<SpawnerCase> cases{
      {"PresentSpawner",
       R"("lahjaPrefab": "lahjaA", "lahjaPrefab2": "lahjaB")",
       "lahja",
       {"lahjaA(Clone)", "lahjaB(Clone)"},
       2,
       [](Random& r) {
         Draw d;
         d.point = r.range(0, 2);
         d.prefab = r.range(0, 2);
         d.seconds = r.range(5, 10);
         return d;
       }},
      {"SnowmanSpawner",
       R"("UkkoPrefab": "ukko")",
       "lumiukko",
       {"ukko(Clone)"},
       3,
       [](Random& r) {
         Draw d;
         d.point = r.range(0, 3);
         d.seconds = r.range(5, 10);
         return d;
       }},
      {"tonttuSpawner",
       R"("tonttuPrefab": "tonttu")",
       "tonttu(Clone)",
       {"tonttu(Clone)"},
       2,
       [](Random& r) {
         Draw d;
         d.point = r.range(0, 2);
         d.seconds = r.range(5, 10);
         return d;
       }},
  };
  return cases;
}

/// The spawner with `fields` and as many spawn points as it takes (P1 at x = 10, P2 at 20, P3 at
/// 30, each turned differently), plus `extra` objects.
std::string spawnerScene(const SpawnerCase& c, const std::string& fields, const std::string& extra = "") {
  std::string s = R"({"objects": [{"name": "Spawner", "components": [{"type": ")" + std::string(c.type) + "\"";
  if (!fields.empty()) s += ", " + fields;
  for (int i = 1; i <= c.points; ++i) s += ", \"SpawnPoint" + std::to_string(i) + "\": \"P" + std::to_string(i) + "\"";
  s += "}]}";
  for (int i = 1; i <= c.points; ++i) {
    s += R"(, {"name": "P)" + std::to_string(i) + R"(", "position": [)" + std::to_string(10 * i) +
         R"(, 0, 0], "rotation": [0, )" + std::to_string(90 * i) + ", 0]}";
  }
  return s + extra + "]}";
}

/// Every top-level object made from a template, oldest first.
std::vector<GameObject*> copiesIn(const TestWorld& w) {
  std::vector<GameObject*> found;
  for (GameObject* o : w.world->objects()) {
    if (!o->parent() && o->name().ends_with("(Clone)")) found.push_back(o);
  }
  return found;
}

/// Counts the copies a spawner makes, each once, whether or not it is still there.
class CopyWatch {
 public:
  explicit CopyWatch(TestWorld& world) : w(world) {}

  /// Runs frames until new copies appear: how many frames that took (-1 after `limit`).
  /// `eachFrame(n)` runs after the n-th frame.
  int framesUntilNew(int limit, const std::function<void(int)>& eachFrame = {}) {
    for (int n = 1; n <= limit; ++n) {
      w.frames(1);
      if (eachFrame) eachFrame(n);
      bool found = false;
      for (GameObject* o : copiesIn(w)) {
        if (seen.insert(o->id()).second) {
          latest = o;
          found = true;
        }
      }
      if (found) return n;
    }
    return -1;
  }
  std::size_t made() const { return seen.size(); }
  GameObject* latest = nullptr;  ///< the last new copy found

 private:
  TestWorld& w;
  std::unordered_set<ObjectId> seen;
};

bool wholeSecondsFrom5To9(int frames) {
  return frames % kFramesPerSecond == 0 && frames >= 5 * kFramesPerSecond && frames <= 9 * kFramesPerSecond;
}

TEST(Spawner, WaitsWhileItsObjectIsThereAndPlacesOneCopyWholeSecondsAfterTheFrameThatSawItGone) {
  for (const SpawnerCase& c : spawners()) {
    TestWorld w(registerGameComponents, assets());
    w.load(spawnerScene(c, c.fields, R"(, {"name": ")" + c.searched + R"("})"));
    const std::size_t objects = w.world->objects().size();
    w.frames(20 * kFramesPerSecond);
    EXPECT_EQ(w.world->objects().size(), objects) << c.type << " placed while its object was there";
    EXPECT_EQ(w.world->scheduler().pendingCount(), 0u) << c.type << " scheduled while its object was there";

    Random twin{1};  // the world's generator, seeded alike and drawn only by the spawner
    w.world->destroy(w.find(c.searched));
    w.frames(1);  // gone at the end of this frame
    CopyWatch watch(w);
    std::set<int> seconds, points, prefabs;
    for (int cycle = 0; cycle < 20; ++cycle) {
      const Draw d = c.draw(twin);
      // The spawn points move while the copy is awaited: it takes the place they have when made.
      int waited = watch.framesUntilNew(10 * kFramesPerSecond, [&](int n) {
        if (n != 1) return;
        for (int i = 1; i <= c.points; ++i) w.object("P" + std::to_string(i)).transform().localPosition.y += 1;
      });
      ASSERT_GT(waited, 0) << c.type << " placed nothing in cycle " << cycle;
      int afterGone = waited - 1;  // frames after the one that saw the object gone
      EXPECT_TRUE(wholeSecondsFrom5To9(afterGone)) << c.type << ": " << afterGone << " frames";
      EXPECT_EQ(afterGone, d.seconds * kFramesPerSecond) << c.type << " cycle " << cycle;
      seconds.insert(afterGone / kFramesPerSecond);

      ASSERT_EQ(watch.made(), static_cast<std::size_t>(cycle + 1)) << c.type << ": one copy per wait";
      const GameObject& copy = *watch.latest;
      EXPECT_EQ(copy.name(), c.copies[d.prefab]) << c.type << " cycle " << cycle;
      const Transform& point = w.object("P" + std::to_string(d.point + 1)).transform();
      EXPECT_EQ(copy.transform().position(), point.position()) << c.type << " cycle " << cycle;
      Vec3 facing = copy.transform().forward(), pointFacing = point.forward();
      EXPECT_NEAR(facing.x, pointFacing.x, 1e-5) << c.type;
      EXPECT_NEAR(facing.z, pointFacing.z, 1e-5) << c.type;
      points.insert(d.point);
      prefabs.insert(d.prefab);

      EXPECT_EQ(watch.framesUntilNew(3 * kFramesPerSecond), -1) << c.type << ": a second copy while the first is there";
      w.world->destroy(w.find(c.searched));
      w.frames(1);
    }
    // The cycles above reached every delay, spawn point and template at least once.
    EXPECT_EQ(seconds, (std::set<int>{5, 6, 7, 8, 9})) << c.type;
    EXPECT_EQ(points.size(), static_cast<std::size_t>(c.points)) << c.type;
    EXPECT_EQ(prefabs.size(), c.copies.size()) << c.type;
  }
}

TEST(Spawner, CopiesWithoutTheSearchedNameKeepComing) {
  const std::string box[] = {R"("lahjaPrefab": "box", "lahjaPrefab2": "box")", R"("UkkoPrefab": "box")",
                             R"("tonttuPrefab": "box")"};
  for (std::size_t i = 0; i < spawners().size(); ++i) {
    const SpawnerCase& c = spawners()[i];
    TestWorld w(registerGameComponents, assets());
    w.load(spawnerScene(c, box[i]));
    CopyWatch watch(w);
    // Frame 1 finds nothing and schedules; each copy is found lacking the name in the next frame.
    int waited = watch.framesUntilNew(10 * kFramesPerSecond);
    EXPECT_TRUE(wholeSecondsFrom5To9(waited - 1)) << c.type << ": " << waited;
    for (std::size_t copy = 2; copy <= 6; ++copy) {
      waited = watch.framesUntilNew(10 * kFramesPerSecond);
      EXPECT_TRUE(wholeSecondsFrom5To9(waited - 1)) << c.type << " copy " << copy << ": " << waited;
      EXPECT_EQ(watch.made(), copy) << c.type;
    }
  }
}

TEST(Spawner, ASpawnerMissingAPartPlacesNothing) {
  struct Case {
    const char* what;
    const SpawnerCase& spawner;
    std::string scene;
  };
  const auto& s = spawners();
  const SpawnerCase noPoints[] = {
      {s[0].type, "", "", {}, 0, {}}, {s[1].type, "", "", {}, 0, {}}, {s[2].type, "", "", {}, 0, {}}};
  for (const Case& c : std::vector<Case>{
           {"presents without templates", s[0], spawnerScene(s[0], "")},
           {"presents without spawn points", s[0], spawnerScene(noPoints[0], s[0].fields)},
           {"snowmen without a template", s[1], spawnerScene(s[1], "")},
           {"snowmen without spawn points", s[1], spawnerScene(noPoints[1], s[1].fields)},
           {"elves without a template", s[2], spawnerScene(s[2], "")},
           {"elves without spawn points", s[2], spawnerScene(noPoints[2], s[2].fields)},
       }) {
    TestWorld w(registerGameComponents, assets());
    w.load(c.scene);
    EXPECT_NO_THROW(w.frames(30 * kFramesPerSecond)) << c.what;
    EXPECT_TRUE(copiesIn(w).empty()) << c.what;
  }
}

}  // namespace
}  // namespace lumora::test
