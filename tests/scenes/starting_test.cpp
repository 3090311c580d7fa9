// The start of a launch and of a run on the two real tracks, played in one world through input
// scripts as a player would: a launch with a saved car; what starts a run (the play button, the
// keys, the steering controls, the on-screen arrows) and never behind an open menu screen; the
// arrows steering the car of the run.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/BasicCar.h"
#include "core/SpeedSettings.h"
#include "effects/shake.h"
#include "engine/audio/AudioSource.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "game/Components.h"
#include "program/ScriptPlayer.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

template <class Track>
struct TrackScene;
template <>
struct TrackScene<Track1> {
  static constexpr const char* scene = "LumoraScene";
  static constexpr const char* carKey = "carSave";
};
template <>
struct TrackScene<Track2> {
  static constexpr const char* scene = "LumoraScene2";
  static constexpr const char* carKey = "carSave2";
};

using Saved = std::vector<std::pair<std::string, float>>;

/// A real track from its start, a script played into it frame by frame.
template <class Track>
class Played {
 public:
  Played(const Saved& saved, const std::string& script) : w(registerGameComponents, LUMORA_REAL_ASSETS) {
    for (const auto& [key, value] : saved) w.store->writeFloat(key, value);
    w.world->loadSceneNow(TrackScene<Track>::scene);
    std::istringstream in(script);
    player_ = std::make_unique<ScriptPlayer>(parseInputScript(in, "script"), notes_);
  }

  TestWorld w;

  /// Plays on until `seconds` of the scene have passed.
  void until(double seconds) {
    while (now() < seconds - 1e-9) step();
  }
  /// Plays on until `done` holds, for at most `seconds` more; whether it came to hold.
  template <class Done>
  bool until(Done done, double seconds) {
    for (double end = now() + seconds; now() < end;) {
      step();
      if (done()) return true;
    }
    return false;
  }
  double now() const { return frame_ * kFrame; }
  bool playing() const { return w.template component<SpeedSettingsT<Track>>("SpeedNumber").playing; }
  bool car() const { return static_cast<bool>(w.find("auto(Clone)")); }
  /// The spawner's puff: played as a car arrives and as the shop removes one.
  int puffs() const { return w.template component<ParticleSystem>("CarSpawner").timesPlayed(); }
  /// What the script noted (a missing button and the like).
  std::string notes() const { return notes_.str(); }

 private:
  void step() {
    player_->applyDue(*w.world, now());
    w.frames(1);
    ++frame_;
  }

  std::ostringstream notes_;
  std::unique_ptr<ScriptPlayer> player_;
  int frame_ = 0;
};

template <class Track>
class Starting : public ::testing::Test {};
using Tracks = ::testing::Types<Track1, Track2>;
TYPED_TEST_SUITE(Starting, Tracks);

TYPED_TEST(Starting, ALaunchRemovesNoCarWithAPuffAndTheFirstRemovalAfterItPuffs) {
  const char* key = TrackScene<TypeParam>::carKey;
  struct Case {
    const char* what;
    Saved saved;
  };
  for (const Case& c : std::vector<Case>{
           {"nothing saved", {}},
           {"car 1 saved", {{key, 1}}},
           {"an unlocked car saved", {{key, 3}, {"totalDrived", 90000}}},
       }) {
    Played<TypeParam> p(c.saved, "1.5 click OpenShop\n1.6 click Car1\n1.7 click Close\n");
    p.until(1.4);
    ASSERT_TRUE(p.car()) << c.what;
    EXPECT_EQ(p.puffs(), 1) << c.what << ": only the spawner's own, as the car arrives";
    p.until(1.65);
    EXPECT_EQ(p.puffs(), 2) << c.what << ": the player's removal is a later one, where the old car vanishes";
    p.until(3);
    EXPECT_EQ(p.puffs(), 3) << c.what << ": and the next car arrives with its own";
    EXPECT_EQ(p.notes(), "") << c.what;
  }
}

// The ways a player may start a run, each at 2.2 s: the play button, the keys, and a steering
// control going down (Left and Right stand for every one: the arrow keys, A and D, a controller's
// stick and d-pad), the on-screen arrows among them.
const std::vector<std::string> kStarts = {"2.2 click Play\n",
                                          "2.2 key Space\n",
                                          "2.2 key Return\n",
                                          "2.2 key Left\n",
                                          "2.2 key Right\n",
                                          "2.2 press Left\n2.3 release Left\n",
                                          "2.2 press Right\n2.3 release Right\n"};

TYPED_TEST(Starting, EveryWayStartsARunAsPlayDoesWhileACarStandsReady) {
  for (const std::string& start : kStarts) {
    Played<TypeParam> p({}, start + "3 key Space\n3 press Left\n3.1 release Left\n");
    p.until(2.15);
    ASSERT_TRUE(p.car()) << start;
    EXPECT_FALSE(p.playing()) << start;
    p.until(2.25);
    EXPECT_TRUE(p.playing()) << start;
    EXPECT_EQ(p.w.template component<AudioSource>("Start").timesPlayed(), 1) << start;
    EXPECT_EQ(p.w.template component<shake>("LUMORA").shakeOn, 1) << start;
    p.until(3.2);
    EXPECT_EQ(p.w.template component<AudioSource>("Start").timesPlayed(), 1) << start << ": a run under way goes on";
    EXPECT_EQ(p.notes(), "") << start;
  }
}

TYPED_TEST(Starting, NoSteeringPressStartsARunWithoutACarNorDoesAnArrowHeldThroughACrash) {
  // Pressed before the first car has come, and held: the car arrives, and waits.
  Played<TypeParam> p({}, "0.5 press Right\n0.5 key Left\n");
  p.until(3);
  ASSERT_TRUE(p.car());
  EXPECT_FALSE(p.playing());

  // Held from the start of a run through its crash (straight on, the car soon leaves the road):
  // the next car waits for a new press.
  Played<TypeParam> held({}, "2 press Right\n");
  held.until(2.1);
  ASSERT_TRUE(held.playing());
  ASSERT_TRUE(held.until([&] { return !held.playing(); }, 60)) << "the run ends";
  held.until(held.now() + 3);
  ASSERT_TRUE(held.car()) << "the next car stands ready";
  EXPECT_FALSE(held.playing());
}

TYPED_TEST(Starting, TheOnScreenArrowsSteerTheCarOfTheRunTheArrowThatStartedItOnceItIsPressedAgain) {
  Played<TypeParam> p({},
                      "2 press Right\n2.3 release Right\n2.4 press Right\n2.7 release Right\n"
                      "2.8 press Left\n3.3 release Left\n");
  auto car = [&]() -> BasicCarT<TypeParam>& { return p.w.template component<BasicCarT<TypeParam>>("auto(Clone)"); };
  p.until(2.25);
  ASSERT_TRUE(p.playing()) << "the right arrow started the run";
  EXPECT_FALSE(car().oikealle) << "held through the start, it does not steer yet";
  EXPECT_EQ(car().Steering, 0);
  p.until(2.65);
  EXPECT_TRUE(car().oikealle) << "pressed again, it steers";
  EXPECT_GT(car().Steering, 0);
  p.until(2.75);
  EXPECT_FALSE(car().oikealle) << "released";
  p.until(3.25);
  EXPECT_TRUE(car().vasemmalle);
  EXPECT_LT(car().Steering, 0) << "the left arrow steers the other way";
  p.until(3.35);
  EXPECT_FALSE(car().vasemmalle);
  EXPECT_EQ(p.notes(), "");
}

TYPED_TEST(Starting, NothingStartsARunBehindAnOpenMenuScreen) {
  struct Menu {
    const char* what;
    const char* open;   ///< from 2 s
    const char* close;  ///< from 2.5 s
  };
  for (const Menu& m : std::vector<Menu>{
           {"the shop", "2 click OpenShop\n", "2.5 click Close\n"},
           {"the track menu", "2 click OpenMaps\n", "2.5 click Close\n"},
           {"the settings", "2 click OpenSettings\n", "2.5 click SettingsBackButton\n"},
           {"the credits, beside the play button", "2 click OpenSettings\n2.05 click CreditsButton\n",
            "2.5 click Back\n2.55 click SettingsBackButton\n"},
       }) {
    for (const std::string& start : kStarts) {
      const std::string what = std::string(m.what) + ": " + start;
      Played<TypeParam> p({}, m.open + start + m.close + "3 key Space\n");
      p.until(2.45);
      EXPECT_FALSE(p.playing()) << what;
      p.until(2.95);
      ASSERT_FALSE(p.playing()) << what << ": nor once the screen is closed";
      ASSERT_TRUE(p.car()) << what << ": the car still stands ready";
      p.until(3.1);
      EXPECT_TRUE(p.playing()) << what << ": a start with every screen closed";
    }
  }
}

}  // namespace
}  // namespace lumora::test
