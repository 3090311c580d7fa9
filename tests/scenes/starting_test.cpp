// The start of a launch and of a run on the two real tracks, played in one world through input
// scripts as a player would: a launch with a saved car, and what may start a run.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/ScriptPlayer.h"
#include "core/SpeedSettings.h"
#include "game/Components.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/scene/GameObject.h"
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
    while (frame_ * kFrame < seconds - 1e-9) {
      player_->applyDue(*w.world, frame_ * kFrame);
      w.frames(1);
      ++frame_;
    }
  }
  bool playing() const { return w.template component<SpeedSettingsT<Track>>("SpeedNumber").playing; }
  bool car() const { return static_cast<bool>(w.find("auto(Clone)")); }
  /// The spawner's puff: played as a car arrives and as the shop removes one.
  int puffs() const { return w.template component<ParticleSystem>("CarSpawner").timesPlayed(); }
  /// What the script noted (a missing button and the like).
  std::string notes() const { return notes_.str(); }

 private:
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

// The ways a player may try to start a run, each at 2.2 s.
const std::vector<std::string> kStarts = {"2.2 click Play\n", "2.2 key Space\n", "2.2 key Return\n"};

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
