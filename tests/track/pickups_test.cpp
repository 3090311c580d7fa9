// Presents, snowmen and elves: each pickup counts once however often it is touched, adds its
// 100 points to its own track's score, leaves its effect where the scene says and goes; an elf
// hit after a near miss spins about the world's vertical axis and bursts once, in its 121st
// frame update; a pickup whose scene lacks a part stops where the part is needed. Contacts are
// delivered straight to the components, but for one snowman driven over by a real sensor.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Quat.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "game/Components.h"
#include "progress/Score.h"
#include "support/Spy.h"
#include "support/TestWorld.h"
#include "track/present.h"
#include "track/snowman.h"
#include "track/tonttu.h"
#include "track/tonttuNearmiss.h"

namespace lumora::test {
namespace {

void registerAll(Registry& r) {
  registerGameComponents(r);
  r.add<Collider>("Collider");
  r.add<Spy>("Spy");
}

/// This folder's assets: the effect templates splat, nearmiss and burst.
std::string assets() { return (std::filesystem::path(LUMORA_TEST_ASSETS).parent_path() / "track" / "assets").string(); }

int copies(const TestWorld& w, std::string_view name) {
  int n = 0;
  for (GameObject* o : w.world->objects()) n += o->name() == name;
  return n;
}

/// `fields` ("a": 1, "b": "x", ...) without the entry of `field`: the field left at none.
std::string without(std::string fields, const std::string& field) {
  auto at = fields.find("\"" + field + "\"");
  if (at == std::string::npos) throw std::logic_error("no field " + field);
  auto end = fields.find(", \"", at);
  if (end == std::string::npos) {
    fields.erase(at > 2 ? at - 2 : at);  // the last entry, with the comma before it
  } else {
    fields.erase(at, end + 2 - at);
  }
  return fields;
}

void expectPlacedAt(const GameObject& copy, const Transform& where, const std::string& what) {
  Vec3 p = copy.transform().position(), q = where.position();
  EXPECT_NEAR(p.x, q.x, 1e-5) << what;
  EXPECT_NEAR(p.y, q.y, 1e-5) << what;
  EXPECT_NEAR(p.z, q.z, 1e-5) << what;
  for (Vec3 axis : {Vec3::forward(), Vec3::up()}) {
    Vec3 a = copy.transform().rotation() * axis, b = where.rotation() * axis;
    EXPECT_NEAR(a.x, b.x, 1e-5) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5) << what;
  }
}

// ---- Presents and snowmen --------------------------------------------------------------------

struct PickupCase {
  const char* type;   ///< "present", "snowman" or "snowman2"
  const char* key;    ///< the counter it raises
  const char* score;  ///< the score type that gets its points
  bool atKohta;       ///< its effect goes to splatEffectKohta rather than its own placement
};

const PickupCase kPickups[] = {
    {"present", "presentsCollected", "Score2", true},
    {"snowman", "snowmenSmashed", "Score", false},
    {"snowman2", "snowmenSmashed", "Score2", false},  // the same counter as track 1's snowman
};

/// A pickup at (1, 0, 5) turned 90 degrees, a placement for its effect elsewhere, the score
/// (`score`: its type, or "" for no "Score" object) and something to touch it with.
struct PickupScene {
  TestWorld w{registerAll, assets()};
  Component* pickup = nullptr;

  PickupScene(const PickupCase& c, const std::string& fields, const std::string& score) {
    w.store->writeFloat(c.key, 4);
    std::string s = R"({"objects": [
      {"name": "Pickup", "position": [1, 0, 5], "rotation": [0, 90, 0], "components": [{"type": ")" +
                    std::string(c.type) + "\"" + (fields.empty() ? "" : ", " + fields) + R"(}]},
      {"name": "Kohta", "position": [4, 2, -3], "rotation": [10, -45, 0]},
      {"name": "Toucher", "components": [{"type": "Collider"}]})";
    if (!score.empty()) s += R"(, {"name": "Score", "components": [{"type": ")" + score + R"("}]})";
    w.load(s + "]}");
    w.frames(1);
    pickup = w.object("Pickup").components().front().get();
  }
  static std::string fieldsOf(const PickupCase& c) {
    return c.atKohta ? R"("splatEffect": "splat", "splatEffectKohta": "Kohta")" : R"("splatEffect": "splat")";
  }
  void touch() { pickup->onTriggerEnter(*w.object("Toucher").get<Collider>()); }
  /// `pisteet` of the score of type `score` on "Score".
  float& points(const std::string& score) const {
    GameObject& o = w.object("Score");
    return score == "Score" ? o.get<Score>()->pisteet : o.get<Score2>()->pisteet;
  }
};

TEST(Pickup, TwoContactsCountOnceAddOneHundredOnceAndLeaveOneEffect) {
  for (const PickupCase& c : kPickups) {
    PickupScene s(c, PickupScene::fieldsOf(c), c.score);
    s.points(c.score) = 7;
    const Transform& own = s.w.object("Pickup").transform();
    const Transform& where = c.atKohta ? s.w.object("Kohta").transform() : own;

    s.touch();
    s.touch();  // a second contact in the same step
    EXPECT_EQ(s.w.store->readFloat(c.key), 5) << c.type;
    EXPECT_EQ(s.points(c.score), 107) << c.type;
    ASSERT_EQ(copies(s.w, "splat(Clone)"), 1) << c.type;
    expectPlacedAt(*s.w.find("splat(Clone)"), where, c.type);

    s.w.frames(1);
    EXPECT_FALSE(s.w.find("Pickup")) << c.type << ": gone at the end of the frame";
    EXPECT_EQ(copies(s.w, "splat(Clone)"), 1) << c.type;
  }
}

TEST(Pickup, AMissingPartStopsThePickupWhereItIsNeeded) {
  struct Case {
    const char* what;
    const PickupCase& pickup;
    std::string fields;
    std::string score;  ///< the type on "Score"; "" for none
    bool pointsAdded;
  };
  const PickupCase& gift = kPickups[0];
  const PickupCase& man = kPickups[1];
  const PickupCase& man2 = kPickups[2];
  for (const Case& c : std::vector<Case>{
           {"present, no Score object", gift, PickupScene::fieldsOf(gift), "", false},
           {"present, the track-1 score", gift, PickupScene::fieldsOf(gift), "Score", false},
           {"present, no effect", gift, without(PickupScene::fieldsOf(gift), "splatEffect"), "Score2", true},
           {"present, no placement", gift, without(PickupScene::fieldsOf(gift), "splatEffectKohta"), "Score2", true},
           {"snowman, no Score object", man, PickupScene::fieldsOf(man), "", false},
           {"snowman, the track-2 score", man, PickupScene::fieldsOf(man), "Score2", false},
           {"snowman2, the track-1 score", man2, PickupScene::fieldsOf(man2), "Score", false},
           {"snowman2, no effect", man2, without(PickupScene::fieldsOf(man2), "splatEffect"), "Score2", true},
       }) {
    PickupScene s(c.pickup, c.fields, c.score);
    EXPECT_NO_THROW(s.touch()) << c.what;
    s.w.frames(1);
    EXPECT_EQ(s.w.store->readFloat(c.pickup.key), 5) << c.what << ": counted before the missing part";
    if (!c.score.empty()) {
      EXPECT_EQ(s.points(c.score), c.pointsAdded ? 100 : 0) << c.what;
    }
    EXPECT_TRUE(s.w.find("Pickup")) << c.what << ": stays";
    EXPECT_EQ(copies(s.w, "splat(Clone)"), 0) << c.what;
  }
}

TEST(Pickup, ASensorDrivenThroughASnowmanSmashesItOnce) {
  std::vector<std::string> heard;
  Spy::log = &heard;
  TestWorld w(registerAll, assets());
  // The sensor carries two boxes, so the snowman hears two contacts in one step.
  w.load(R"({"objects": [
    {"name": "Layers", "components": [{"type": "PhysicsLayers", "meets": ["carSensor pickup"]}]},
    {"name": "Score", "components": [{"type": "Score"}]},
    {"name": "lumiukko", "position": [0, 0, 10], "components": [{"type": "snowman", "splatEffect": "splat"},
      {"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true, "layer": "pickup"}, {"type": "Spy"}]},
    {"name": "Sensor", "components": [
      {"type": "BoxCollider", "size": [1, 1, 1], "isTrigger": true, "layer": "carSensor"},
      {"type": "BoxCollider", "size": [1, 1, 1], "center": [0.3, 0, 0], "isTrigger": true, "layer": "carSensor"}]}]})");
  for (int i = 0; i < 120; ++i) {
    w.object("Sensor").transform().translate({0, 0, 0.2f}, Space::World);
    w.frames(1);
  }
  Spy::log = nullptr;

  int contacts = 0;
  std::string frameOfFirst;
  for (const std::string& line : heard) {
    if (line.find(".trigger Sensor") == std::string::npos) continue;
    if (contacts++ == 0) frameOfFirst = line.substr(0, line.find(':'));
    EXPECT_EQ(line.substr(0, line.find(':')), frameOfFirst) << "both contacts in one step";
  }
  EXPECT_EQ(contacts, 2);
  EXPECT_EQ(w.store->readFloat("snowmenSmashed"), 1);
  EXPECT_EQ(w.component<Score>("Score").pisteet, 100);
  EXPECT_EQ(copies(w, "splat(Clone)"), 1);
  EXPECT_FALSE(w.find("lumiukko"));
}

// ---- Elves ----------------------------------------------------------------------------------

// The elf as its template has it: the root is the whole elf, the body and the near-miss zone
// are parts of it, and the figure is the part that spins. Root and figure are both tilted, so a
// turn about the world's vertical differs from one about either's own.
const std::string kBody =
    R"js("splatEffect": "splat", "kokoTonttu": "tonttu(Clone)", "tonttuNearmissObject": "tonttu(Clone)/Nearmiss")js";
const std::string kZone =
    R"js("splatEffect": "burst", "nearmissEffect": "nearmiss", "splatPoint": "tonttu(Clone)/Figure", "kokoTonttu": "tonttu(Clone)")js";

struct Elf {
  TestWorld w{registerAll, assets()};

  explicit Elf(const std::string& body = kBody, const std::string& zone = kZone, bool score = true) {
    std::string s = R"js({"objects": [
      {"name": "tonttu(Clone)", "position": [2, 0, 3], "rotation": [0, 0, 20], "children": [
        {"name": "Body", "position": [0, 0.5, 0], "rotation": [0, 90, 0], "components": [{"type": "tonttu", )js" +
                    body + R"(}]},
        {"name": "Nearmiss", "components": [{"type": "tonttuNearmiss", )" +
                    zone + R"(}]},
        {"name": "Figure", "position": [0, 1, 0], "rotation": [30, 0, 0]}]},
      {"name": "Toucher", "components": [{"type": "Collider"}]})";
    if (score) s += R"(, {"name": "Score", "components": [{"type": "Score2"}]})";
    w.load(s + "]}");
    w.frames(1);
  }
  Collider& toucher() const { return *w.object("Toucher").get<Collider>(); }
  void nearMiss() { w.component<tonttuNearmiss>("Nearmiss").onTriggerEnter(toucher()); }
  void hit() { w.component<tonttu>("Body").onTriggerEnter(toucher()); }
  float points() const { return w.component<Score2>("Score").pisteet; }
  float stored(const char* key) const { return w.store->readFloat(key); }
  bool there() const { return static_cast<bool>(w.find("tonttu(Clone)")); }
  const Transform& figure() const { return w.object("Figure").transform(); }
};

TEST(Elf, AHitAfterANearMissCountsBothAndTheElfBurstsOnceInIts121stUpdate) {
  Elf e;
  const Quat start = e.figure().rotation();
  e.nearMiss();
  e.nearMiss();
  EXPECT_EQ(e.stored("nearMisses"), 1);
  EXPECT_EQ(e.points(), 100);
  ASSERT_EQ(copies(e.w, "nearmiss(Clone)"), 1);
  expectPlacedAt(*e.w.find("nearmiss(Clone)"), e.figure(), "the near-miss effect");

  e.w.frames(10);
  e.hit();
  e.hit();
  EXPECT_EQ(e.stored("hittedElves"), 1);
  EXPECT_EQ(e.points(), 100) << "a hit gives no points";
  EXPECT_EQ(copies(e.w, "splat(Clone)"), 0) << "the spinning elf keeps its own countdown";

  e.w.frames(110);  // 120 updates since the near miss
  EXPECT_TRUE(e.there());
  EXPECT_EQ(copies(e.w, "burst(Clone)"), 0);
  e.w.frames(1);
  ASSERT_EQ(copies(e.w, "burst(Clone)"), 1);
  // The burst takes the figure's placement after 121 turns of 15 degrees: five whole turns and 15.
  const Transform& burst = e.w.find("burst(Clone)")->transform();
  Vec3 expected = Quat::angleAxis(15, Vec3::up()) * (start * Vec3::forward());
  Vec3 facing = burst.forward();
  EXPECT_NEAR(facing.x, expected.x, 1e-4);
  EXPECT_NEAR(facing.y, expected.y, 1e-4);
  EXPECT_NEAR(facing.z, expected.z, 1e-4);
  EXPECT_FALSE(e.there()) << "the elf goes at the end of that frame";

  e.w.frames(200);
  EXPECT_EQ(copies(e.w, "burst(Clone)"), 1);
  EXPECT_EQ(copies(e.w, "splat(Clone)"), 0);
  EXPECT_EQ(copies(e.w, "nearmiss(Clone)"), 1);
}

TEST(Elf, AHitWithoutANearMissGivesNoPointsAndRemovesTheElfAtOnceWithOneSplat) {
  Elf e;
  e.hit();
  e.hit();
  EXPECT_EQ(e.stored("hittedElves"), 1);
  EXPECT_EQ(e.points(), 0);
  ASSERT_EQ(copies(e.w, "splat(Clone)"), 1);
  expectPlacedAt(*e.w.find("splat(Clone)"), e.w.object("Body").transform(), "the splat");
  e.w.frames(1);
  EXPECT_FALSE(e.there());
  e.w.frames(200);
  EXPECT_EQ(copies(e.w, "splat(Clone)"), 1);
  EXPECT_EQ(copies(e.w, "burst(Clone)"), 0);
  EXPECT_EQ(e.stored("nearMisses"), 0);
}

TEST(Elf, AfterANearMissTheFigureTurns15DegreesPerUpdateAboutTheWorldsVertical) {
  Elf e;
  const Quat start = e.figure().rotation();
  const Vec3 position = e.figure().position();
  e.w.frames(5);
  EXPECT_EQ(e.figure().rotation(), start) << "no turning before the near miss";

  e.nearMiss();
  for (int n = 1; n <= 30; ++n) {
    e.w.frames(1);
    Quat expected = Quat::angleAxis(15.0f * static_cast<float>(n), Vec3::up()) * start;
    for (Vec3 axis : {Vec3::forward(), Vec3::up()}) {
      Vec3 got = e.figure().rotation() * axis, want = expected * axis;
      EXPECT_NEAR(got.x, want.x, 1e-4) << "after " << n << " updates";
      EXPECT_NEAR(got.y, want.y, 1e-4) << "after " << n << " updates";
      EXPECT_NEAR(got.z, want.z, 1e-4) << "after " << n << " updates";
    }
    EXPECT_NEAR((e.figure().position() - position).length(), 0, 1e-5) << "it turns in place";
  }
}

TEST(Elf, AMissingPartStopsTheElfWhereItIsNeeded) {
  struct Case {
    const char* what;
    std::string body, zone;
    bool score;
    bool nearMiss;        ///< the contact goes to the near-miss zone, else to the body
    float points;         ///< after the contact
    int nearmissEffects;  ///< after the contact
  };
  for (const Case& c : std::vector<Case>{
           {"near miss, no Score object", kBody, kZone, false, true, 0, 0},
           {"near miss, no near-miss effect", kBody, without(kZone, "nearmissEffect"), true, true, 100, 0},
           {"near miss, no splat point", kBody, without(kZone, "splatPoint"), true, true, 100, 0},
           {"near miss, no burst", kBody, without(kZone, "splatEffect"), true, true, 100, 1},
           {"near miss, no whole elf", kBody, without(kZone, "kokoTonttu"), true, true, 100, 1},
           {"hit, no near-miss zone", without(kBody, "tonttuNearmissObject"), kZone, true, false, 0, 0},
           {"hit, no splat", without(kBody, "splatEffect"), kZone, true, false, 0, 0},
           {"hit, no whole elf", without(kBody, "kokoTonttu"), kZone, true, false, 0, 0},
       }) {
    Elf e(c.body, c.zone, c.score);
    EXPECT_NO_THROW(c.nearMiss ? e.nearMiss() : e.hit()) << c.what;
    EXPECT_EQ(e.stored(c.nearMiss ? "nearMisses" : "hittedElves"), 1) << c.what << ": counted before the missing part";
    if (c.score) {
      EXPECT_EQ(e.points(), c.points) << c.what;
    }
    EXPECT_EQ(copies(e.w, "nearmiss(Clone)"), c.nearmissEffects) << c.what;
    EXPECT_NO_THROW(e.w.frames(200)) << c.what;
    EXPECT_TRUE(e.there()) << c.what << ": the elf stays";
    EXPECT_EQ(copies(e.w, "burst(Clone)"), 0) << c.what << ": no burst without all its parts, and never one a frame";
    EXPECT_EQ(copies(e.w, "splat(Clone)"), 0) << c.what;
  }
}

}  // namespace
}  // namespace lumora::test
