// The roadside of the two real tracks, played in one world per track: every pickup the spawners
// place carries the name its spawner waits on, so one of each kind stands at a time; the car's
// pickup sensor takes each, the next of its kind arrives 5 to 9 s after it is gone, and a taken
// pickup leaves nothing of its copy behind.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/physics/Colliders.h"
#include "engine/scene/GameObject.h"
#include "game/Components.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

struct Kind {
  const char* component;  ///< what makes an object a pickup of this kind
  const char* copy;       ///< the top name of its copies
};

class Roadside {
 public:
  explicit Roadside(const std::string& scene) : w(registerGameComponents, LUMORA_REAL_ASSETS) {
    w.world->loadSceneNow(scene);
  }

  TestWorld w;

  /// The live pickups of a kind, counted by their component whatever their names.
  std::vector<GameObject*> pickups(const Kind& kind) const {
    std::vector<GameObject*> found;
    for (GameObject* o : w.world->objects()) {
      if (!o->destroyed() && o->get(w.registry.get(kind.component))) found.push_back(o);
    }
    return found;
  }
  int copies(const Kind& kind) const {
    int n = 0;
    for (GameObject* o : w.world->objects()) n += o->name() == kind.copy && !o->destroyed();
    return n;
  }
  double now() const { return w.world->time().now; }

  /// One frame, then: at most one pickup of each kind, and exactly one copy for each (each
  /// fault told the first time it shows).
  void frame(const std::vector<Kind>& kinds) {
    w.frames(1);
    for (const Kind& k : kinds) {
      int n = static_cast<int>(pickups(k).size());
      if (n > 1 && told_.insert(k.component + std::string(" twice")).second) {
        ADD_FAILURE() << n << " " << k.component << " at once at " << now() << " s";
      }
      if (copies(k) != n && told_.insert(k.copy).second) {
        ADD_FAILURE() << copies(k) << " " << k.copy << " for " << n << " pickups at " << now() << " s";
      }
    }
  }
  /// Frames until `done` holds, at most `seconds` of them; whether it came to hold.
  template <class Done>
  bool until(const std::vector<Kind>& kinds, double seconds, Done done) {
    for (double end = now() + seconds; now() < end;) {
      frame(kinds);
      if (done()) return true;
    }
    return false;
  }

 private:
  std::set<std::string> told_;
};

void takeEachKindInTurn(const std::string& scene, const std::vector<Kind>& kinds) {
  SCOPED_TRACE(scene);
  Roadside r(scene);
  auto stocked = [&] {
    for (const Kind& k : kinds)
      if (r.pickups(k).empty()) return false;
    return static_cast<bool>(r.w.find("auto(Clone)"));
  };
  ASSERT_TRUE(r.until(kinds, 9.5, stocked)) << "every spawner places its first within 9 s";

  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.component);
    // The car's pickup sensor, put where the pickup stands (the car waits at the start).
    GameObject* sensor = r.w.find("auto(Clone)")->child("Sensor");
    ASSERT_TRUE(sensor && sensor->get<BoxCollider>());
    const Vec3 home = sensor->transform().localPosition;
    sensor->transform().setPosition(r.pickups(k).front()->transform().position());
    // A near-missed elf spins for 121 frames before it goes.
    ASSERT_TRUE(r.until(kinds, 2.5, [&] { return r.pickups(k).empty(); })) << "the sensor takes it";
    sensor->transform().localPosition = home;
    const double gone = r.now();
    ASSERT_TRUE(r.until(kinds, 10, [&] { return !r.pickups(k).empty(); })) << "the next one comes";
    const double after = r.now() - gone;
    // The spawner sees it gone one frame later and waits a whole number of seconds from there.
    EXPECT_GE(after, 5.0) << "came " << after << " s after";
    EXPECT_LE(after, 9.0 + 1.5 * kFrame) << "came " << after << " s after";
  }
  // Long enough for a spawner that did not see its pickup to place a second.
  r.until(kinds, 10, [] { return false; });
}

TEST(Roadside, TheCountrysideKeepsOneSnowmanAndReplacesItWhenTaken) {
  takeEachKindInTurn("LumoraScene", {{"snowman", "snowman(Clone)"}});
}

TEST(Roadside, TheCityKeepsOneOfEachKindAndReplacesEachWhenTaken) {
  takeEachKindInTurn("LumoraScene2",
                     {{"snowman2", "snowman(Clone)"}, {"present", "present(Clone)"}, {"tonttu", "tonttu(Clone)"}});
}

}  // namespace
}  // namespace lumora::test
