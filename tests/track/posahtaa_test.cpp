// The crash: contact with the track is ignored, any other contact ends the run once (flags
// cleared, shake off, one explosion where the car was, the car gone), and a scene missing a
// partner stops the crash where the partner is needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/SpeedSettings.h"
#include "effects/shake.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/Components.h"
#include "progress/Score.h"
#include "support/TestWorld.h"
#include "support/TrackRig.h"
#include "track/posahtaa.h"

namespace lumora::test {
namespace {

// The scenes name a bare Collider as a component type, so it is registered here next to the game's
// own components.
void registerAll(Registry& r) {
  registerGameComponents(r);
  r.add<Collider>("Collider");
}

/// This folder's assets: the explosion template.
std::string assets() { return (std::filesystem::path(LUMORA_TEST_ASSETS).parent_path() / "track" / "assets").string(); }

// What goes into a scene: the defaults give a complete run, and each flag set to false leaves that
// partner's object out.
struct Parts {
  std::string suffix;  ///< "" for track 1, "2" for track 2
  bool speedNumber = true, score = true, lumora = true;
  // The text goes into the scene unquoted, so the quotes belong to the value; that lets a test
  // pass null for no template.
  std::string explosion = R"("explosion")";  ///< the explosionEffect field's JSON value
};

/// The run's partners, a car at (1, 0, 5) turned 90 degrees, and objects that can touch it.
std::string scene(const Parts& p) {
  // The raw strings need the js delimiter because names such as "auto(Clone)" contain a
  // parenthesis followed by a quote, which would end a plain one. The object list stays open here:
  // each optional partner brings its own leading comma, and the return closes the list.
  std::string s = R"js({"objects": [
    {"name": "auto(Clone)", "position": [1, 0, 5], "rotation": [0, 90, 0],
     "components": [{"type": "posahtaa)js" +
                  p.suffix + R"(", "explosionEffect": )" + p.explosion + R"js(}]},
    {"name": "rata(Clone)", "components": [{"type": "Collider"}]},
    {"name": "Toucher", "components": [{"type": "Collider"}]})js";
  if (p.speedNumber) s += R"(, {"name": "SpeedNumber", "components": [{"type": "SpeedSettings)" + p.suffix + R"("}]})";
  if (p.score) s += R"(, {"name": "Score", "components": [{"type": "Score)" + p.suffix + R"("}]})";
  if (p.lumora) s += R"(, {"name": "LUMORA", "components": [{"type": "shake"}]})";
  return s + "]}";
}

int explosions(TestWorld& w) {
  int n = 0;
  for (GameObject* o : w.world->objects()) n += o->name() == "explosion(Clone)";
  return n;
}

/// A world in the middle of a run: every flag the crash clears is set.
template <class Track = Track1>
struct Running {
  TestWorld w{registerAll, assets()};
  SpeedSettingsT<Track>* level = nullptr;
  ScoreT<Track>* score = nullptr;
  shake* cameraShake = nullptr;

  explicit Running(Parts p = {}) {
    // Overrides any suffix the caller gave, so the component names in the scene always match the
    // Track types looked up below.
    p.suffix = kTrackSuffix<Track>;
    w.load(scene(p));
    w.frames(1);
    // A partner left out of the scene keeps its null pointer, so tests that leave one out must
    // check before reading it. The flags are set only after the load and the first frame.
    if (p.speedNumber) level = &w.component<SpeedSettingsT<Track>>("SpeedNumber");
    if (p.score) score = &w.component<ScoreT<Track>>("Score");
    if (p.lumora) cameraShake = &w.component<shake>("LUMORA");
    if (level) level->playing = true;
    if (score) score->playing = true;
    if (cameraShake) cameraShake->shakeOn = 1;
  }
  // Hands the contact straight to the crash handler under a borrowed name. The old name is put
  // back so that the next call finds the object again; the car must still be in the world.
  void touch(const std::string& name) {
    GameObject& toucher = w.object("Toucher");
    toucher.setName(name);
    w.component<posahtaaT<Track>>("auto(Clone)").onTriggerEnter(*toucher.get<Collider>());
    toucher.setName("Toucher");
  }
  void touchTrack() {
    w.component<posahtaaT<Track>>("auto(Clone)").onTriggerEnter(*w.object("rata(Clone)").get<Collider>());
  }
};

TEST(Crash, ContactWithTheTrackIsIgnoredHoweverOften) {
  Running<> r;
  for (int i = 0; i < 20; ++i) {
    r.touchTrack();
    r.w.frames(1);
  }
  EXPECT_TRUE(r.level->playing);
  EXPECT_TRUE(r.score->playing);
  EXPECT_EQ(r.cameraShake->shakeOn, 1);
  EXPECT_TRUE(r.w.find("auto(Clone)"));
  EXPECT_EQ(explosions(r.w), 0);
}

template <class Track>
void anyOtherNameEndsTheRunOnce(const std::string& name) {
  Running<Track> r;
  // All three contacts arrive before a frame runs, while the car is still there to receive them.
  r.touch(name);
  r.touch(name);  // a second contact in the same step
  r.touchTrack();
  EXPECT_FALSE(r.level->playing) << name;
  EXPECT_FALSE(r.score->playing) << name;
  EXPECT_EQ(r.cameraShake->shakeOn, 0) << name;
  ASSERT_EQ(explosions(r.w), 1) << name;
  const Transform& boom = r.w.find("explosion(Clone)")->transform();
  EXPECT_EQ(boom.position(), (Vec3{1, 0, 5}));
  Vec3 facing = boom.forward();  // the car's: turned 90 degrees, along +x
  EXPECT_NEAR(facing.x, 1, 1e-6);
  EXPECT_NEAR(facing.z, 0, 1e-6);
  // The type of r depends on Track, so the template keyword is needed for the compiler to read get
  // as a member template.
  EXPECT_EQ(r.w.find("explosion(Clone)").template get<ParticleSystem>()->timesPlayed(), 1) << "the explosion goes off";

  r.w.frames(1);
  EXPECT_FALSE(r.w.find("auto(Clone)")) << name << ": the car is gone at the end of the frame";
  EXPECT_EQ(explosions(r.w), 1);
}

TEST(Crash, AnyOtherNameEndsTheRunOnceWithOneExplosion) {
  // Near variants of the track's name: longer, shorter, other case, a trailing space and empty.
  // Only an exact match is ignored.
  for (const char* name : {"Wall", "rata(Clone)x", "rata", "Rata(Clone)", "rata(Clone) ", "lumiukko", ""}) {
    anyOtherNameEndsTheRunOnce<Track1>(name);
  }
  anyOtherNameEndsTheRunOnce<Track2>("Wall");
}

TEST(Crash, ContactBeforeThePlayButtonAlsoExplodes) {
  Running<> r;
  r.level->playing = false;
  r.score->playing = false;
  r.cameraShake->shakeOn = 0;
  r.touch("Wall");
  r.w.frames(1);
  EXPECT_EQ(explosions(r.w), 1);
  EXPECT_FALSE(r.w.find("auto(Clone)"));
  EXPECT_FALSE(r.level->playing);
}

TEST(Crash, ThePlayButtonInTheFrameOfTheCrashFindsNoCarStandingReady) {
  Running<> r;
  r.touch("Wall");
  // No frame has run since the crash, so the car object is still in the world, yet the button must
  // not start a run.
  r.level->playButton();
  EXPECT_FALSE(r.level->playing);
  EXPECT_EQ(r.cameraShake->shakeOn, 0);
}

TEST(Crash, AMissingPartnerEndsTheCrashWhereItIsNeeded) {
  struct Case {
    const char* what;
    Parts parts;
    // The rows trace the order of the crash: speed level, score, shake, then explosion and
    // removal. Without a score, for example, the level is cleared, but the shake stays at 1 and
    // the car remains. A missing template stops nothing: the car still goes, only without an
    // explosion.
    bool levelCleared, scoreCleared, shakeOff, carGone;
  };
  auto without = [](auto change) {
    Parts p;
    change(p);
    return p;
  };
  for (const Case& c : std::vector<Case>{
           {"no speed level", without([](Parts& p) { p.speedNumber = false; }), false, false, false, false},
           {"no score", without([](Parts& p) { p.score = false; }), true, false, false, false},
           {"no LUMORA", without([](Parts& p) { p.lumora = false; }), true, true, false, false},
           {"no explosion template", without([](Parts& p) { p.explosion = "null"; }), true, true, true, true},
       }) {
    Running<> r(c.parts);
    r.touch("Wall");
    r.w.frames(1);
    // The expectation for a partner that the row leaves out is not read.
    if (r.level) {
      EXPECT_EQ(r.level->playing, !c.levelCleared) << c.what;
    }
    if (r.score) {
      EXPECT_EQ(r.score->playing, !c.scoreCleared) << c.what;
    }
    if (r.cameraShake) {
      EXPECT_EQ(r.cameraShake->shakeOn, c.shakeOff ? 0 : 1) << c.what;
    }
    EXPECT_EQ(!r.w.find("auto(Clone)"), c.carGone) << c.what;
    // Zero in every row: the first three stop before the explosion, and the last has no template
    // to copy.
    EXPECT_EQ(explosions(r.w), 0) << c.what;
  }
}

}  // namespace
}  // namespace lumora::test
