// The cross-fade on the persistent transition object: "Start" on the old scene's "Crossfade" at
// once, "End" on the new scene's exactly `transitiontime` seconds later across the caller's load,
// overlapping fades, scenes without a "Crossfade", and the object's life across loads.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "effects/fadeInOut.h"
#include "engine/anim/Animator.h"
#include "engine/scene/GameObject.h"
#include "game/Components.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

// Scenes "Old" and "New" (each a "Crossfade" with an animator and a MusicMasterMaster) and "Bare"
// (the MusicMasterMaster only); the transition template has a transitiontime of 1.
const std::string kAssets = std::string(LUMORA_TEST_ASSETS) + "/../effects/assets-transition";

struct FadeRig {
  TestWorld w{registerGameComponents, kAssets};

  /// Loads a scene by name, or from inline JSON, and runs its first frame.
  explicit FadeRig(const std::string& scene = "Old") {
    if (scene.starts_with("{")) {
      w.load(scene);
    } else {
      w.world->loadSceneNow(scene);
    }
    w.frames(1);
  }

  fadeInOut& fade() { return w.component<fadeInOut>("TransitionMaster(Clone)"); }
  double now() const { return w.world->time().now; }
  /// The triggers the current scene's "Crossfade" has had, as "Start@0.5" with seconds since `t0`.
  std::vector<std::string> crossfade(double t0) const {
    std::vector<std::string> out;
    if (Animator* a = w.find("Crossfade").get<Animator>()) {
      for (const auto& f : a->fired()) {
        char at[32];
        std::snprintf(at, sizeof at, "@%.6f", f.time - t0);
        out.push_back(f.trigger + at);
      }
    }
    return out;
  }
  /// The track menu's side of a change: the new scene loads 0.3 s (18 frames) after the press.
  void callersLoad(const std::string& scene) {
    w.frames(17);
    w.world->loadScene(scene);
    w.frames(1);
  }
};

using Triggers = std::vector<std::string>;

TEST(fadeInOut, EndReachesTheNewScenesCrossfadeOnTheFrameItIsDue) {
  for (int seconds : {1, 2, 3}) {
    FadeRig r;
    r.fade().transitiontime = seconds;
    const double t0 = r.now();
    ASSERT_TRUE(r.fade().LoadLevel());
    EXPECT_EQ(r.crossfade(t0), Triggers{"Start@0.000000"}) << seconds;
    r.callersLoad("New");
    ASSERT_EQ(r.w.world->sceneName(), "New");
    // Due at t0 + seconds: 60 frames a second, 18 of them already run.
    r.w.frames(60 * seconds - 19);
    EXPECT_EQ(r.crossfade(t0), Triggers{}) << seconds << ": not yet";
    r.w.frames(1);
    const std::string end = "End@" + std::to_string(seconds) + ".000000";
    EXPECT_EQ(r.crossfade(t0), Triggers{end}) << seconds;
    r.w.frames(200);
    EXPECT_EQ(r.crossfade(t0), Triggers{end}) << seconds << ": once";
  }
}

TEST(fadeInOut, WithNoWaitTheEndGoesToTheOldScene) {
  FadeRig r;
  r.fade().transitiontime = 0;
  const double t0 = r.now();
  ASSERT_TRUE(r.fade().LoadLevel());
  r.w.frames(1);
  EXPECT_EQ(r.crossfade(t0), (Triggers{"Start@0.000000", "End@0.016667"}));
  r.callersLoad("New");
  r.w.frames(200);
  EXPECT_EQ(r.crossfade(t0), Triggers{});
}

TEST(fadeInOut, TwoFadesRunSideBySide) {
  FadeRig r;
  r.fade().transitiontime = 2;
  const double t0 = r.now();
  ASSERT_TRUE(r.fade().LoadLevel());
  r.w.frames(6);
  ASSERT_TRUE(r.fade().LoadLevel());
  EXPECT_EQ(r.crossfade(t0), (Triggers{"Start@0.000000", "Start@0.100000"}));
  r.callersLoad("New");
  r.w.frames(200);
  EXPECT_EQ(r.crossfade(t0), (Triggers{"End@2.000000", "End@2.100000"}));
}

TEST(fadeInOut, ASceneWithoutACrossfadeRefusesTheFade) {
  struct Case {
    const char* what;
    std::string scene;
  };
  const std::string master = R"({"name": "Master", "components": [{"type": "MusicMasterMaster", "MusicMaster": "music",
      "TransitionMaster": "transition", "MusicMasterMasterLocation": "Master"}]})";
  for (const Case& c : std::vector<Case>{
           {"no Crossfade", "Bare"},
           {"Crossfade without an animator", R"({"objects": [)" + master + R"(, {"name": "Crossfade"}]})"},
           {"hidden Crossfade",
            R"({"objects": [)" + master +
                R"(, {"name": "Crossfade", "shown": false, "components": [{"type": "Animator"}]}]})"},
       }) {
    FadeRig r(c.scene);
    const double t0 = r.now();
    EXPECT_FALSE(r.fade().LoadLevel()) << c.what;
    for (GameObject* o : r.w.world->objects()) {
      if (Animator* a = o->get<Animator>()) {
        EXPECT_TRUE(a->fired().empty()) << c.what;
      }
    }
    r.callersLoad("New");
    EXPECT_NO_THROW(r.w.frames(200)) << c.what;
    EXPECT_EQ(r.crossfade(t0), Triggers{}) << c.what << ": no sequence was started";
  }
}

TEST(fadeInOut, ACrossfadeMissingWhenTheWaitEndsGetsNoEnd) {
  FadeRig r;
  const double t0 = r.now();
  ASSERT_TRUE(r.fade().LoadLevel());
  r.callersLoad("Bare");
  EXPECT_NO_THROW(r.w.frames(100));
  r.w.world->loadScene("New");
  r.w.frames(200);
  EXPECT_EQ(r.crossfade(t0), Triggers{}) << "the sequence ended with its wait";
}

TEST(fadeInOut, OneTransitionObjectForTheLaunchAndFirstStartTurnsFalseOnce) {
  FadeRig r;
  ObjectRef transition = r.w.find("TransitionMaster(Clone)");
  // Its first frame was frame 1; 2 s later is frame 121.
  r.w.frames(119);
  EXPECT_TRUE(r.fade().FirstStart);
  r.w.frames(1);
  EXPECT_FALSE(r.fade().FirstStart);
  for (const char* scene : {"New", "Old"}) {
    r.w.world->loadScene(scene);
    r.w.frames(200);
    int copies = 0;
    for (GameObject* o : r.w.world->objects()) copies += o->name() == "TransitionMaster(Clone)";
    EXPECT_EQ(copies, 1) << scene;
    EXPECT_TRUE(r.w.find("TransitionMaster(Clone)") == transition) << scene;
    EXPECT_FALSE(r.fade().FirstStart) << scene;
  }
}

TEST(Animator, StartCoversAndEndUncoversAtOneFadePerFadeSeconds) {
  TestWorld w;
  w.load(R"({"objects": [{"name": "Crossfade", "components": [{"type": "Animator", "fadeSeconds": 0.5}]}]})");
  Animator& a = w.component<Animator>("Crossfade");
  const double t0 = w.world->time().now;
  a.SetTrigger("Start");
  w.frames(12);  // 0.2 s: "End" turns back from 0.4
  a.SetTrigger("End");
  w.frames(60);
  a.SetTrigger("Wave");  // not a fade: the level stays
  struct Case {
    double at;
    float before, level;
  };
  for (const Case& c : std::vector<Case>{{-0.1, 0, 0},
                                         {-0.1, 1, 1},
                                         {0.1, 0, 0.2f},
                                         {0.2, 0, 0.4f},
                                         {0.2, 0.9f, 1},
                                         {0.3, 0, 0.2f},
                                         {0.4, 0, 0},
                                         {1.5, 0, 0}}) {
    EXPECT_NEAR(a.fadeLevel(t0 + c.at, c.before), c.level, 1e-4) << c.at << " s, from " << c.before;
  }
}

}  // namespace
}  // namespace lumora::test
