// The settings menu's own settings: the start re-applying the three saved values and writing two
// of them back, the graphics toggle replacing the car, the music cycle and its effect on the
// music object, the volume through the slider, saved values the slider cannot show, and scenes
// that lack a part.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "settings/SettingsScene.h"

namespace lumora::test {
namespace {

using Saved = std::vector<std::pair<std::string, float>>;

// Each row builds its own rig from `saved` and is checked without a single press, so all that is
// seen here comes from the start alone. The graphics label also decides what the level, cameras,
// lights and quality must be.
TEST(SettingsStart, ReappliesTheSavedSettingsAndWritesTheChoicesBack) {
  struct Case {
    const char* what;
    Saved saved;
    const char* music;     ///< music label after the start
    bool menuMusic;        ///< the menu music plays after the start
    const char* graphics;  ///< graphics label
    float volume;          ///< on the mixer and the slider
    // The whole store after the start, compared as one map, so a key too many fails as surely as a
    // wrong value. A first launch goes from an empty store to musaSetti 0 and isHighSave 0, with
    // no volyymiSave.
    std::map<std::string, float> stored;
  };
  // The two choices treat odd values differently. A graphics level of 2 counts as high and is
  // written back as 0, whereas a music choice of 3, -1 or 0.5 is written back unchanged, matches
  // no label and leaves the scene's own text standing, with the menu music still playing.
  for (const Case& c : std::vector<Case>{
           {"first launch", {}, "LUMORA", true, "high", 0, {{"musaSetti", 0}, {"isHighSave", 0}}},
           {"alternative, low, quieter",
            {{"musaSetti", 1}, {"isHighSave", 1}, {"volyymiSave", -20}},
            "Alternative",
            true,
            "low",
            -20,
            {{"musaSetti", 1}, {"isHighSave", 1}, {"volyymiSave", -20}}},
           {"no music", {{"musaSetti", 2}}, "No music", false, "high", 0, {{"musaSetti", 2}, {"isHighSave", 0}}},
           {"a graphics level other than 1 is high",
            {{"isHighSave", 2}},
            "LUMORA",
            true,
            "high",
            0,
            {{"musaSetti", 0}, {"isHighSave", 0}}},
           {"a music choice above 2",
            {{"musaSetti", 3}},
            "scene music",
            true,
            "high",
            0,
            {{"musaSetti", 3}, {"isHighSave", 0}}},
           {"a negative music choice",
            {{"musaSetti", -1}},
            "scene music",
            true,
            "high",
            0,
            {{"musaSetti", -1}, {"isHighSave", 0}}},
           {"a music choice that is not whole",
            {{"musaSetti", 0.5f}},
            "scene music",
            true,
            "high",
            0,
            {{"musaSetti", 0.5f}, {"isHighSave", 0}}},
       }) {
    SettingsRig<Track1> r(c.saved);
    const bool low = std::string(c.graphics) == "low";
    EXPECT_EQ(r.label("MusaLabel"), c.music) << c.what;
    EXPECT_EQ(r.source("Menu").isPlaying(), c.menuMusic) << c.what;
    EXPECT_EQ(r.label("GraffaLabel"), c.graphics) << c.what;
    // The field runs against its name: 1 stands for low graphics and 0 for high, the same numbers
    // that isHighSave stores.
    EXPECT_EQ(r.menu().isHigh, low ? 1 : 0) << c.what;
    EXPECT_EQ(r.own("CameraLow"), low) << c.what;
    EXPECT_EQ(r.own("ValoLow"), low) << c.what;
    EXPECT_EQ(r.own("CameraHigh"), !low) << c.what;
    EXPECT_EQ(r.own("ValoHigh"), !low) << c.what;
    EXPECT_EQ(r.w.world->display().qualityLevel(), low ? 0 : 3) << c.what;
    EXPECT_EQ(r.mixerVolume(), c.volume) << c.what;
    EXPECT_EQ(r.slider().value, c.volume) << c.what;
    EXPECT_EQ(r.w.store->entries(), c.stored) << c.what << ": only the two choices are written, and no volume";
    EXPECT_FALSE(r.w.find("auto(Clone)")) << c.what << ": the start always has the shop remove the car";
  }
}

// The proof is indirect: one press has to land on "Alternative", the second choice, which shows
// that the cycle counted from 0 and not from the saved number. Counting on from -1, for example,
// would give 0 and "LUMORA". NaN is in the list because it equals no number, itself included.
TEST(SettingsStart, AMusicChoiceOutsideTheThreeLeavesTheChoiceAtTheFirst) {
  for (float saved : {3.0f, -1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()}) {
    SettingsRig<Track1> r({{"musaSetti", saved}});
    r.press("Musat");
    EXPECT_EQ(r.label("MusaLabel"), "Alternative") << saved;
    EXPECT_EQ(r.w.store->readFloat("musaSetti"), 1) << saved;
  }
}

template <class Track>
void graphicsToggle() {
  // Nothing is saved, so the level begins at 0, high, and the first press must give 1. The second
  // step relies on the state the first one left, so the order of the steps matters.
  SettingsRig<Track> r;
  const char* track = Track::number == 1 ? "track 1" : "track 2";
  struct Step {
    float level;
    const char* label;
    int quality;
  };
  for (const Step& s : {Step{1, "low", 0}, Step{0, "high", 3}}) {
    // A fresh car goes in before each press, since the previous step's car is gone by then and the
    // removal has to be seen once in each direction.
    ObjectRef car = r.putCar();
    r.press("Graffat");
    const bool low = s.level == 1;
    EXPECT_EQ(r.menu().isHigh, s.level) << track;
    // The save is read before another frame runs, so the press itself must write it. The car is
    // looked at only after one more frame.
    EXPECT_EQ(r.w.store->readFloat("isHighSave"), s.level) << track;
    EXPECT_EQ(r.label("GraffaLabel"), s.label) << track;
    EXPECT_EQ(r.own("CameraLow"), low) << track;
    EXPECT_EQ(r.own("ValoLow"), low) << track;
    EXPECT_EQ(r.own("CameraHigh"), !low) << track;
    EXPECT_EQ(r.own("ValoHigh"), !low) << track;
    EXPECT_EQ(r.w.world->display().qualityLevel(), s.quality) << track;
    r.w.frames(1);
    EXPECT_FALSE(car) << track << ": the track's own shop removed the car, " << s.label;
  }
}

TEST(SettingsGraphics, EachPressTogglesTheLevelAndReplacesTheCar) {
  graphicsToggle<Track1>();
  graphicsToggle<Track2>();
}

TEST(SettingsMusic, TheButtonCyclesTheThreeChoices) {
  using Music = SettingsParts::Music;
  // The three set-ups share one table. Label and saved choice must come out alike in all of them,
  // because choosing music may not depend on there being a music object to carry it out.
  for (Music music : {Music::Object, Music::None, Music::ObjectWithoutScript}) {
    const bool withMusic = music == Music::Object;
    SettingsRig<Track1> r({}, SettingsParts::withMusic(music));
    // Starts counted before the first press, which the loop subtracts so that only those caused by
    // presses remain. Without a usable music object there is no source to ask, hence the 0.
    const int played = withMusic ? r.source("Menu").timesPlayed() : 0;
    struct Step {
      const char* label;
      float saved;
      bool menuPlays;
      int menuStarts;  ///< starts of the menu music since the scene's first frame
    };
    // From choice 0 the presses give 1, 2, 0 and 1. The menu music plays on through the first,
    // stops at the second and starts again at the third, so the count of starts goes 0, 0, 1, 1.
    // The fourth press shows that the cycle wraps and that leaving "LUMORA" does not restart the
    // music.
    for (const Step& s : {Step{"Alternative", 1, true, 0}, Step{"No music", 2, false, 0}, Step{"LUMORA", 0, true, 1},
                          Step{"Alternative", 1, true, 1}}) {
      r.press("Musat");
      EXPECT_EQ(r.label("MusaLabel"), s.label) << withMusic;
      EXPECT_EQ(r.w.store->readFloat("musaSetti"), s.saved) << withMusic;
      if (!withMusic) continue;
      EXPECT_EQ(r.source("Menu").isPlaying(), s.menuPlays) << s.label;
      EXPECT_EQ(r.source("Menu").timesPlayed() - played, s.menuStarts) << s.label;
      // No run is under way, so choosing a piece for the run must not make it sound in the menu.
      EXPECT_FALSE(r.source("Game").isPlaying()) << s.label;
      EXPECT_FALSE(r.source("Game2").isPlaying()) << s.label;
    }
  }
}

TEST(SettingsVolume, TheSliderSetsTheMixerAndTheNextSceneStartsThere) {
  SettingsRig<Track2> r;
  r.slider().setValue(-30);  // as the player drags it
  EXPECT_EQ(r.mixerVolume(), -30);
  EXPECT_EQ(r.w.store->readFloat("volyymiSave"), -30);
  // The limit is applied before the value is passed on: both the mixer and the store receive 0,
  // not 5.
  r.slider().setValue(5);  // past the right end: the slider stops at 0
  EXPECT_EQ(r.mixerVolume(), 0);
  EXPECT_EQ(r.w.store->readFloat("volyymiSave"), 0);
  r.slider().setValue(-12.5f);

  // A second rig filled with the first one's store plays the part of the next scene. It is on the
  // other track, so the volume key must be common to both. The value -12.5 is exact in binary,
  // which allows comparing without a tolerance.
  auto entries = r.w.store->entries();
  SettingsRig<Track1> next(Saved(entries.begin(), entries.end()));
  EXPECT_EQ(next.slider().value, -12.5f);
  EXPECT_EQ(next.mixerVolume(), -12.5f);
}

TEST(SettingsVolume, TheMusicAndEffectsSlidersSetTheirOwnVolumeAndKeepItApart) {
  struct Case {
    const char *slider, *parameter, *key;
  };
  for (const Case& c : {Case{"MusicSlider", "musicVolume", "musicVolumeSave"},
                        Case{"EffectsSlider", "effectsVolume", "effectsVolumeSave"}}) {
    SCOPED_TRACE(c.slider);
    SettingsRig<Track1> r;
    EXPECT_EQ(r.mixerVolume(c.parameter), 0) << "nothing saved: full";
    r.w.component<Slider>(c.slider).setValue(-18);
    EXPECT_EQ(r.mixerVolume(c.parameter), -18);
    EXPECT_EQ(r.w.store->readFloat(c.key), -18);
    EXPECT_EQ(r.mixerVolume(), 0) << "the master stays";
    EXPECT_EQ(r.w.store->readFloat("volyymiSave"), 0);
    // The master moves after the other slider, so independence is checked in both directions: -18
    // left the master at 0, and now -6 on the master must leave -18 alone.
    r.slider().setValue(-6);
    EXPECT_EQ(r.mixerVolume(c.parameter), -18) << "and the master leaves it";

    auto entries = r.w.store->entries();
    SettingsRig<Track2> next(Saved(entries.begin(), entries.end()));
    EXPECT_EQ(next.w.component<Slider>(c.slider).value, -18);
    EXPECT_EQ(next.mixerVolume(c.parameter), -18);
    SettingsRig<Track2> hostile({{c.key, 1e9f}});
    EXPECT_EQ(hostile.mixerVolume(c.parameter), 0) << "a saved value past the slider's end";
  }
}

// The slider runs from -80 to 0. The row with -80 pins the lower end itself as valid, and the
// others lie outside: 1e9 and infinity come down to 0, and their negatives come up to -80. NaN is
// neither above nor below a limit, so comparing with the ends cannot place it; it has to end at 0.
TEST(SettingsVolume, ASavedValueTheSliderCannotShowIsAppliedAtTheSlidersEnd) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float saved;
    float applied;  ///< on the mixer and the slider alike
  };
  for (const Case& c : {Case{-80, -80}, Case{1e9f, 0}, Case{-1e9f, -80}, Case{kInf, 0}, Case{-kInf, -80},
                        Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
    SettingsRig<Track1> r({{"volyymiSave", c.saved}});
    EXPECT_EQ(r.mixerVolume(), c.applied) << c.saved;
    EXPECT_EQ(r.slider().value, c.applied) << c.saved;
    const float kept = r.w.store->readFloat("volyymiSave");
    // NaN is unequal to itself, so a plain comparison would fail for that row even when the save
    // was left untouched.
    EXPECT_TRUE(kept == c.saved || (std::isnan(kept) && std::isnan(c.saved)))
        << c.saved << ": the save is left as it was";
  }
}

TEST(SettingsMissingParts, EachActionThatMissesItsObjectIsSkippedAndTheRestGoesOn) {
  // Every scene reference left out in turn, then every operation pressed: nothing throws, the
  // choices are still made and saved, and the erase still reloads the first track.
  std::vector<SettingsParts> scenes;
  // One scene for each field the menu refers to, with just that field left out, so a failure
  // points to a single reference. A field added to kSettingsFields is covered without a change
  // here.
  for (const auto& [field, path] : kSettingsFields) scenes.push_back(SettingsParts::without(field));
  scenes.push_back(SettingsParts::withMusic(SettingsParts::Music::None));
  scenes.push_back(SettingsParts::withMusic(SettingsParts::Music::ObjectWithoutScript));
  for (const SettingsParts& parts : scenes) {
    const std::string what = parts.omit.empty() ? "a scene without a usable music object" : "no " + *parts.omit.begin();
    SettingsRig<Track1> r({{"isHighSave", 1}, {"volyymiSave", -40}}, parts);
    // The saved level 1 must take effect whichever reference is absent: level and quality need
    // none of them. Mixer and slider are checked only where the menu still has them.
    EXPECT_EQ(r.menu().isHigh, 1) << what;
    EXPECT_EQ(r.w.world->display().qualityLevel(), 0) << what;
    EXPECT_EQ(r.w.store->readFloat("musaSetti"), 0) << what;
    if (!parts.omit.count("audioMixer")) {
      EXPECT_EQ(r.mixerVolume(), -40) << what;
    }
    if (!parts.omit.count("volumeSlider")) {
      EXPECT_EQ(r.slider().value, -40) << what;
    }

    // The level starts at the saved 1, so this press goes back to 0. The music starts at 0 and
    // goes on to 1.
    r.press("Graffat");
    EXPECT_EQ(r.w.store->readFloat("isHighSave"), 0) << what;
    r.press("Musat");
    EXPECT_EQ(r.w.store->readFloat("musaSetti"), 1) << what;
    r.press("Volyymi", -10);
    EXPECT_EQ(r.w.store->readFloat("volyymiSave"), -10) << what;

    // The operations are taken from the registered type rather than from a list here, so a newly
    // registered one is pressed too and has to cope with every absent reference.
    const ComponentType& type = r.w.registry.get("SettingsMenu");
    for (const Operation& op : type.operations()) {
      if (op.name == "resetTextDisappear") continue;  // left to the delayed call
      EXPECT_NO_THROW(r.press(op.name, -10)) << what << ", " << op.name;
    }
    // This is read after the whole list has been pressed, so an operation placed behind resetYes
    // that saved a value would make it fail.
    EXPECT_TRUE(r.w.store->entries().empty()) << what << ": resetYes erased the store";
    // At 1/60 s a frame, 300 frames cover the five seconds between the erase and the reload.
    r.w.frames(300);
    EXPECT_EQ(r.w.world->sceneName(), "LumoraScene") << what;
  }
}

}  // namespace
}  // namespace lumora::test
