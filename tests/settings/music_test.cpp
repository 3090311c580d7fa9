// The music player and the maker of the launch's two persistent objects: the music of each saved
// choice over a run on either track, the choice read afresh, one music object that plays on
// through a change of track, and scenes that lack a part.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/SpeedSettings.h"
#include "engine/scene/GameObject.h"
#include "game/Components.h"
#include "settings/MusicScript.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

// Scenes "LumoraScene" (track 1) and "LumoraScene2" (track 2, with "Scene2"): the speed level
// and a MusicMasterMaster with the templates music (three sources) and transition.
const std::string kAssets = std::string(LUMORA_TEST_ASSETS) + "/../settings/assets-music";

struct MusicRig {
  TestWorld w{registerGameComponents, kAssets};

  /// Saves the choice (none: the key stays missing), loads the scene and runs its first frame.
  explicit MusicRig(const std::string& scene, std::optional<float> choice = {}) {
    if (choice) w.store->writeFloat("musaSetti", *choice);
    w.world->loadSceneNow(scene);
    w.frames(1);
  }

  MusicScript& music() { return w.component<MusicScript>("MusicMaster(Clone)"); }
  /// What plays: "menu", "game", "alternative", joined by "+"; "" when silent.
  std::string playing() {
    std::string out;
    auto add = [&](const Ref<AudioSource>& s, const char* name) {
      if (s->isPlaying()) out += (out.empty() ? "" : "+") + std::string(name);
    };
    add(music().menumusa, "menu");
    add(music().pelimusa, "game");
    add(music().pelimusa2, "alternative");
    return out;
  }
  /// Sets the run flag of the current track, as the play control and the crash do.
  void run(bool on) {
    GameObject& speed = w.object("SpeedNumber");
    if (w.find("Scene2")) {
      speed.get<SpeedSettings2>()->playing = on;
    } else {
      speed.get<SpeedSettings>()->playing = on;
    }
  }
  int count(const std::string& name) {
    int n = 0;
    for (GameObject* o : w.world->objects()) n += o->name() == name && !o->destroyed();
    return n;
  }
};

TEST(MusicScript, EachChoiceOverTwoRunsOnEitherTrack) {
  struct Case {
    const char* scene;
    std::optional<float> choice;
    const char* menu;  // what plays while no run is under way
    const char* run;   // what plays during a run, from its first frame
  };
  for (const Case& c : std::vector<Case>{
           {"LumoraScene", std::nullopt, "menu", "game"},
           {"LumoraScene", 0, "menu", "game"},
           {"LumoraScene", 1, "menu", "alternative"},
           {"LumoraScene", 2, "", ""},
           {"LumoraScene", 3, "menu", "menu"},
           {"LumoraScene", -1, "menu", "menu"},
           {"LumoraScene", 0.5f, "menu", "menu"},
           {"LumoraScene2", 0, "menu", "game"},
           {"LumoraScene2", 1, "menu", "alternative"},
           {"LumoraScene2", 2, "", ""},
           {"LumoraScene2", 7, "menu", "menu"},
       }) {
    const std::string what = std::string(c.scene) + " choice " + (c.choice ? std::to_string(*c.choice) : "missing");
    MusicRig r(c.scene, c.choice);
    EXPECT_EQ(r.playing(), c.menu) << what << ", at the start";
    for (int round = 1; round <= 2; ++round) {
      r.w.frames(3);
      EXPECT_EQ(r.playing(), c.menu) << what << ", before run " << round;
      r.run(true);
      r.w.frames(1);
      EXPECT_EQ(r.playing(), c.run) << what << ", first frame of run " << round;
      r.w.frames(10);
      EXPECT_EQ(r.playing(), c.run) << what << ", during run " << round;
      r.run(false);
      r.w.frames(1);
      EXPECT_EQ(r.playing(), c.menu) << what << ", first frame after run " << round;
    }
    if (c.choice && *c.choice != 0 && *c.choice != 1 && *c.choice != 2) {
      EXPECT_EQ(r.music().menumusa->timesPlayed(), 1) << what << ": the menu music never stops, so it never restarts";
    }
  }
}

TEST(MusicScript, TheChoiceIsReadWhenItCounts) {
  MusicRig r("LumoraScene", 0);
  r.w.store->writeFloat("musaSetti", 1);
  r.w.frames(5);
  EXPECT_EQ(r.playing(), "menu");
  EXPECT_EQ(r.music().menumusa->timesPlayed(), 1) << "a change of choice in the menu leaves the menu music alone";
  r.run(true);
  r.w.frames(1);
  EXPECT_EQ(r.playing(), "alternative");
  r.run(false);
  r.w.frames(1);
  r.w.store->writeFloat("musaSetti", 0);
  r.run(true);
  r.w.frames(1);
  EXPECT_EQ(r.playing(), "game");
}

TEST(MusicScript, OneMusicObjectPlaysOnThroughTrackChanges) {
  MusicRig r("LumoraScene", 0);
  r.w.frames(10);
  ObjectRef music = r.w.find("MusicMaster(Clone)");
  ObjectRef transition = r.w.find("TransitionMaster(Clone)");
  for (const char* scene : {"LumoraScene2", "LumoraScene", "LumoraScene2"}) {
    r.w.world->loadScene(scene);
    r.w.frames(2);  // loaded at the end of the first, its start in the second
    ASSERT_EQ(r.w.world->sceneName(), scene);
    EXPECT_EQ(r.count("MusicMaster(Clone)"), 1) << scene;
    EXPECT_EQ(r.count("TransitionMaster(Clone)"), 1) << scene;
    EXPECT_TRUE(r.w.find("MusicMaster(Clone)") == music) << scene << ": the first scene's object lives on";
    EXPECT_TRUE(r.w.find("TransitionMaster(Clone)") == transition) << scene;
    EXPECT_EQ(r.playing(), "menu") << scene;
    EXPECT_EQ(r.music().menumusa->timesPlayed(), 1) << scene << ": the load does not restart the menu music";
  }
  // The new scene's run flag is the one followed: track 2's, found by its marker.
  r.run(true);
  r.w.frames(1);
  EXPECT_EQ(r.playing(), "game");
}

TEST(MusicScript, TheSettingsMenusFirstCallDoesNotRestartTheMenuMusic) {
  MusicRig r("LumoraScene", 0);
  r.music().menuMusaStartAluksi();
  EXPECT_EQ(r.music().menumusa->timesPlayed(), 1);
  r.music().musaStop();
  r.music().menuMusaStartAluksi();
  EXPECT_EQ(r.playing(), "") << "started once already, so it stays stopped";
  r.music().menuMusaStart();
  EXPECT_EQ(r.playing(), "menu");

  // With "No music" at launch nothing plays, and the first call still counts as made.
  MusicRig silent("LumoraScene", 2);
  silent.music().menuMusaStartAluksi();
  EXPECT_EQ(silent.playing(), "");
}

TEST(MusicScript, ScenesLackingAPartDoNotCrash) {
  // A scene of the creator with the given fields, and a "SpeedNumber" carrying `speedType`.
  auto scene = [](const std::string& fields, const std::string& speedType = "SpeedSettings") {
    std::string json =
        R"({"objects": [{"name": "Master", "components": [{"type": "MusicMasterMaster")" + fields + "}]}";
    if (!speedType.empty()) json += R"(, {"name": "SpeedNumber", "components": [{"type": ")" + speedType + R"("}]})";
    return json + "]}";
  };
  const std::string music = R"(, "MusicMaster": "music")";
  const std::string transition = R"(, "TransitionMaster": "transition")";
  const std::string location = R"(, "MusicMasterMasterLocation": "Master")";
  struct Case {
    const char* what;
    std::string scene;
    int musicObjects, transitionObjects;
    bool menu;  // the menu music plays once the scene runs
  };
  for (const Case& c : std::vector<Case>{
           {"no SpeedNumber", scene(music + transition + location, ""), 1, 1, true},
           {"SpeedNumber without the speed level", scene(music + transition + location, "Text"), 1, 1, true},
           {"music without its sources", scene(R"(, "MusicMaster": "silent_music")" + transition + location), 1, 1,
            false},
           {"no location", scene(music + transition), 0, 0, false},
           {"no music template", scene(transition + location), 0, 0, false},
           {"no transition template", scene(music + location), 1, 0, true},
       }) {
    TestWorld w{registerGameComponents, kAssets};
    w.load(c.scene);
    EXPECT_NO_THROW(w.frames(3)) << c.what;
    auto count = [&](const std::string& name) {
      int n = 0;
      for (GameObject* o : w.world->objects()) n += o->name() == name;
      return n;
    };
    EXPECT_EQ(count("MusicMaster(Clone)"), c.musicObjects) << c.what;
    EXPECT_EQ(count("TransitionMaster(Clone)"), c.transitionObjects) << c.what;
    if (c.menu) {
      EXPECT_TRUE(w.component<MusicScript>("MusicMaster(Clone)").menumusa->isPlaying()) << c.what;
    }
    if (auto* speed = w.find("SpeedNumber").get<SpeedSettings>()) speed->playing = true;
    EXPECT_NO_THROW(w.frames(3)) << c.what;
    // The music object outlives the scene even when it has nothing to play.
    w.world->loadScene("LumoraScene");
    EXPECT_NO_THROW(w.frames(2)) << c.what;
    EXPECT_EQ(count("MusicMaster(Clone)"), 1) << c.what;
  }
}

}  // namespace
}  // namespace lumora::test
