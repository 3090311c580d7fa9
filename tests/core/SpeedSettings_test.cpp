// The speed level and the run start: the level from the store and its label, the two level
// buttons, and playButton from the button, Space, Return or a steering press, with its partners
// present or not and never behind an open menu screen.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/CoreScene.h"
#include "core/SpeedSettings.h"
#include "effects/shake.h"
#include "engine/audio/AudioSource.h"
#include "engine/store/SaveStore.h"
#include "engine/ui/NumberText.h"

namespace lumora::test {
namespace {

// Describes which partners a test scene has; scene() turns it into JSON. The defaults give the
// complete track 1 scene, and each modifier returns a changed copy, so calls chain, as in
// SceneParts().track2().lumoraWith(...), and a table of cases can hold the results by value.
struct SceneParts {
  std::string suffix;                           ///< "" for track 1, "2" for track 2
  bool car = true;                              ///< an "auto(Clone)" stands ready
  std::string lumora = R"({"type": "shake"})";  ///< the components of "LUMORA"; empty: no such object
  bool arrows = true;                           ///< touchControls is set

  SceneParts track2() const {
    return with([](SceneParts& p) { p.suffix = "2"; });
  }
  SceneParts noCar() const {
    return with([](SceneParts& p) { p.car = false; });
  }
  // Only the reference to the arrows goes; the "Arrows" object itself stays in the scene, so a
  // test can still press it and see that nothing reaches the car.
  SceneParts noArrows() const {
    return with([](SceneParts& p) { p.arrows = false; });
  }
  // The text is pasted as it stands between the brackets of the components list, so it must be
  // valid JSON for that place. An empty text drops the whole object, not just its components.
  SceneParts lumoraWith(std::string components) const {
    return with([&](SceneParts& p) { p.lumora = components; });
  }
  // The change is applied to a copy and run before this returns, which is why lumoraWith() may
  // capture its parameter by reference.
  template <class F>
  SceneParts with(F change) const {
    SceneParts p = *this;
    change(p);
    return p;
  }
};

// Writes the scene as JSON. The label, both sounds and the arrows are present in every variant;
// the suffix goes on the track's own components, while the content of "LUMORA" comes from the
// caller unchanged, so track 2 still gets the plain shake by default.
std::string scene(const SceneParts& p = {}) {
  std::string s = R"({"objects": [
    {"name": "SpeedNumber", "components": [{"type": "SpeedSettings)" +
                  p.suffix + R"(", "vaikeustasoTeksti": "Label", "buttonSound": "Click", "buttonSound2": "Start")" +
                  (p.arrows ? R"(, "touchControls": "Arrows")" : "") + R"(}]},
    {"name": "Label", "components": [{"type": "Text"}]},
    {"name": "Click", "components": [{"type": "AudioSource"}]},
    {"name": "Start", "components": [{"type": "AudioSource"}]},
    {"name": "Arrows", "components": [{"type": "touchControls)" +
                  p.suffix + R"("}]})";
  // Each optional object brings its own leading comma, so the list stays valid JSON whichever of
  // them is left out.
  if (!p.lumora.empty()) s += R"(, {"name": "LUMORA", "components": [)" + p.lumora + "]}";
  // The js delimiter is needed because the name "auto(Clone)" contains a closing parenthesis
  // followed by a quote, which would end a plain raw string early.
  if (p.car) s += R"js(, {"name": "auto(Clone)", "components": [{"type": "BasicCar)js" + p.suffix + R"("}]})";
  return s + "]}";
}

int sounds(TestWorld& w, const std::string& object) { return w.component<AudioSource>(object).timesPlayed(); }

TEST(SpeedLevel, ComesFromTheStoreWithNothingSavedMeaningTwoAndShowsOnTheLabel) {
  struct Case {
    // No value means the key is never written, which is a different case from a saved 0, though
    // both must give level 2.
    std::optional<float> saved;
    float level;
    const char* label;
  };
  for (const Case& c :
       std::vector<Case>{{std::nullopt, 2, "2"},
                         {0.0f, 2, "2"},
                         {-0.0f, 2, "2"},
                         {1, 1, "1"},
                         {4, 4, "4"},
                         // Saved values that are no level stand for the nearest level, and NaN for none saved.
                         {7, 4, "4"},
                         {2.5f, 3, "3"},
                         {-3, 1, "1"},
                         {std::nanf(""), 2, "2"}}) {
    TestWorld w(registerGameComponents);
    // The store has to be filled before the first step, since the level is read from it when
    // start() runs.
    if (c.saved) w.store->writeFloat("vaikeus", *c.saved);
    w.load(scene());
    fixedSteps(w, 1);
    EXPECT_EQ(w.component<SpeedSettings>("SpeedNumber").vaikeustaso, c.level) << c.label;
    EXPECT_EQ(w.component<Text>("Label").text, c.label);
    if (!c.saved) {
      EXPECT_TRUE(w.store->entries().empty()) << "nothing is written before a button is pressed";
    }
  }
}

// The limits are tested on the level before the step, and the result is neither rounded nor
// clamped: 3.5 is below 4 and so goes up to 4.5, while 4.5 stays. In the same way 7 goes down to
// 6, and 0.5 stays because it is not above 1.
TEST(SpeedLevel, ButtonsStepByOneWithinOneToFourOutsideARunAndSaveTheLevel) {
  struct Case {
    float level;
    bool running;
    const char* button;
    float expected;
    std::optional<float> saved;  ///< what the store holds afterwards; nothing: no key
  };
  for (const Case& c : std::vector<Case>{
           {2, false, "vaikeusYlös", 3, 3},
           {2, false, "vaikeusAlas", 1, 1},
           {4, false, "vaikeusYlös", 4, std::nullopt},
           {1, false, "vaikeusAlas", 1, std::nullopt},
           {3, true, "vaikeusYlös", 3, std::nullopt},
           {3, true, "vaikeusAlas", 3, std::nullopt},
           {2.5f, false, "vaikeusYlös", 3.5f, 3.5f},
           {3.5f, false, "vaikeusYlös", 4.5f, 4.5f},
           {4.5f, false, "vaikeusYlös", 4.5f, std::nullopt},
           {7, false, "vaikeusAlas", 6, 6},
           {0.5f, false, "vaikeusAlas", 0.5f, std::nullopt},
       }) {
    TestWorld w(registerGameComponents);
    w.load(scene());
    w.frames(1);
    auto& s = w.component<SpeedSettings>("SpeedNumber");
    // Set only after the first frame, because start() would replace it with the level from the
    // store.
    s.vaikeustaso = c.level;
    s.playing = c.running;
    call(w, "SpeedNumber", "SpeedSettings", c.button);
    const std::string what = std::to_string(c.level) + " " + c.button + (c.running ? " in a run" : "");
    EXPECT_EQ(s.vaikeustaso, c.expected) << what;
    // The click and the save go together: a press that changes nothing makes no sound and writes
    // no key.
    EXPECT_EQ(sounds(w, "Click"), c.saved ? 1 : 0) << what;
    auto entries = w.store->entries();
    if (c.saved) {
      EXPECT_EQ(entries["vaikeus"], *c.saved) << what;
    } else {
      EXPECT_TRUE(entries.empty()) << what << ": nothing saved";
    }
    // The label is read after one more step, which gives the component its turn to write the new
    // level.
    fixedSteps(w, 1);
    EXPECT_EQ(w.component<Text>("Label").text, numberText(c.expected)) << what;
  }
}

// One world is loaded three times and its store lives through the loads. The level goes from the
// default 2 up to 3 on track 1, is read as 3 on track 2, goes down there, and is read as 2 back on
// track 1.
TEST(SpeedLevel, IsOneValueSharedByBothTracks) {
  TestWorld w(registerGameComponents);
  w.load(scene());
  w.frames(1);
  call(w, "SpeedNumber", "SpeedSettings", "vaikeusYlös");
  w.load(scene(SceneParts().track2()));
  // After each load a step must run before the level is read or a button is called, so that
  // start() has fetched the saved value.
  fixedSteps(w, 1);
  EXPECT_EQ(w.component<SpeedSettings2>("SpeedNumber").vaikeustaso, 3);
  EXPECT_EQ(w.component<Text>("Label").text, "3");
  call(w, "SpeedNumber", "SpeedSettings2", "vaikeusAlas");
  w.load(scene());
  fixedSteps(w, 1);
  EXPECT_EQ(w.component<SpeedSettings>("SpeedNumber").vaikeustaso, 2);
}

// The scene names no label, no sounds and no touch steering, so each of these references is unset
// while the level is changed and a run is started. The shake must still be switched on.
TEST(SpeedLevel, WithoutLabelOrSoundsStillChangesSavesAndStartsRuns) {
  TestWorld w(registerGameComponents);
  w.load(R"js({"objects": [{"name": "SpeedNumber", "components": [{"type": "SpeedSettings"}]},
                           {"name": "LUMORA", "components": [{"type": "shake"}]},
                           {"name": "auto(Clone)", "components": [{"type": "BasicCar"}]}]})js");
  w.frames(1);
  call(w, "SpeedNumber", "SpeedSettings", "vaikeusYlös");
  EXPECT_EQ(w.store->readFloat("vaikeus"), 3);
  w.input.pressKey(Key::Return);
  w.frames(1);
  EXPECT_TRUE(w.component<SpeedSettings>("SpeedNumber").playing);
  EXPECT_EQ(w.component<shake>("LUMORA").shakeOn, 1);
}

// The flag alone cannot tell a new start from a run that was already on, since it is true in both
// cases. The start sound and the shake, both untouched by a refused press, make the difference.
TEST(RunStart, NeedsAStandingCarAndNoRunUnderWay) {
  struct Case {
    const char* what;
    bool car;
    bool running;
    bool startsRun;
  };
  for (const Case& c : std::vector<Case>{
           {"a car stands ready", true, false, true},
           {"no car", false, false, false},
           {"a run is under way", true, true, false},
       }) {
    TestWorld w(registerGameComponents);
    w.load(scene(c.car ? SceneParts() : SceneParts().noCar()));
    w.frames(1);
    auto& s = w.component<SpeedSettings>("SpeedNumber");
    s.playing = c.running;
    call(w, "SpeedNumber", "SpeedSettings", "playButton");
    // With a run under way the flag was set by the test itself, and the refused press must leave
    // it on.
    EXPECT_EQ(s.playing, c.car || c.running) << c.what;
    EXPECT_EQ(sounds(w, "Start"), c.startsRun ? 1 : 0) << c.what;
    EXPECT_EQ(w.component<shake>("LUMORA").shakeOn, c.startsRun ? 1 : 0) << c.what;
  }
}

// A key press can be seen by several fixed steps of one frame, and several keys can ask for a
// start at once. Only the first request may count, which the single start sound shows.
TEST(RunStart, SpaceReturnOrASteeringPressStartOneRunWithOneSoundHoweverManyStepsSeeThem) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    double frame;  ///< seconds of the frame of the press: 0.05 s runs three fixed steps
  };
  for (const Case& c : std::vector<Case>{
           {"Space", {Key::Space}, 1.0 / 60},
           {"Return", {Key::Return}, 1.0 / 60},
           {"both in one frame", {Key::Space, Key::Return}, 1.0 / 60},
           {"both, seen by three fixed steps", {Key::Space, Key::Return}, 0.05},
           {"a steering press to the left", {Key::Left}, 1.0 / 60},
           {"a steering press to the right", {Key::Right}, 1.0 / 60},
           {"every one at once, seen by three fixed steps", {Key::Space, Key::Return, Key::Left, Key::Right}, 0.05},
       }) {
    TestWorld w(registerGameComponents);
    w.load(scene());
    w.frames(2);
    for (Key k : c.keys) w.input.pressKey(k);
    // Two frames of 1/60 s make 0.0333 s, which is one fixed step of 0.02 s. Adding 0.05 s gives
    // 0.0833 s, or four steps in all, so three of them fall in this frame. A frame of 1/60 s
    // instead brings the total to 0.05 s and runs one step.
    w.world->frame(c.frame);
    // The further frames give a repeated start the time to show up as a second sound.
    w.frames(3);
    EXPECT_TRUE(w.component<SpeedSettings>("SpeedNumber").playing) << c.what;
    EXPECT_EQ(sounds(w, "Start"), 1) << c.what;
  }

  // The counterpart without a key: it shows that the runs above come from the presses and not from
  // time passing.
  TestWorld w(registerGameComponents);
  w.load(scene());
  w.frames(3);
  EXPECT_FALSE(w.component<SpeedSettings>("SpeedNumber").playing) << "no key, no run";
}

// What counts is whether a screen is really visible, not its own flag: in the last case both
// screens are marked as shown, but their parent canvas is hidden, so the run starts.
TEST(RunStart, NothingStartsARunWhileAMenuScreenIsShown) {
  struct Case {
    const char* what;
    bool shopShown, mapsShown, canvasShown;
    bool startsRun;
  };
  for (const Case& c : std::vector<Case>{
           {"every screen closed", false, false, true, true},
           {"the shop open", true, false, true, false},
           {"the second screen open", false, true, true, false},
           {"a screen open under a hidden canvas is not shown", true, true, false, true},
       }) {
    // Each case is tried through the button and through a key in a fresh world, since both ways
    // have to respect the open screen.
    for (bool byKey : {false, true}) {
      TestWorld w(registerGameComponents);
      auto shown = [](bool s) { return s ? "true" : "false"; };
      w.load(std::string(R"js({"objects": [
        {"name": "SpeedNumber", "components": [{"type": "SpeedSettings", "buttonSound2": "Start",
                                                "menuScreens": ["Canvas/Shop", "Canvas/Maps"]}]},
        {"name": "Start", "components": [{"type": "AudioSource"}]},
        {"name": "LUMORA", "components": [{"type": "shake"}]},
        {"name": "Canvas", "shown": )js") +
             shown(c.canvasShown) + R"js(, "children": [
          {"name": "Shop", "shown": )js" +
             shown(c.shopShown) + R"js(}, {"name": "Maps", "shown": )js" + shown(c.mapsShown) + R"js(}]},
        {"name": "auto(Clone)", "components": [{"type": "BasicCar"}]}]})js");
      w.frames(1);
      if (byKey) {
        w.input.pressKey(Key::Space);
        // The key needs a frame to be noticed. The first frame, at 1/60 s, was shorter than a
        // fixed step; this one brings the total to 0.0333 s, so the first step falls here. The
        // button call below acts at once.
        w.frames(1);
      } else {
        call(w, "SpeedNumber", "SpeedSettings", "playButton");
      }
      const std::string what = std::string(c.what) + (byKey ? ", Space" : ", the play button");
      EXPECT_EQ(w.component<SpeedSettings>("SpeedNumber").playing, c.startsRun) << what;
      EXPECT_EQ(sounds(w, "Start"), c.startsRun ? 1 : 0) << what;
      EXPECT_EQ(w.component<shake>("LUMORA").shakeOn, c.startsRun ? 1 : 0) << what;
    }
  }
}

// The table shows the order of a start: the run and its sound come first, then the shake, then the
// arrows. A missing shake therefore leaves the arrows unbound too, whereas missing arrows leave
// the shake switched on.
TEST(RunStart, SwitchesTheTrackOneShakeAndBindsTheArrowsEndingWhereAPartnerIsMissing) {
  struct Case {
    const char* what;
    SceneParts parts;
    bool shakeOn;  ///< of the shake on "LUMORA", where there is one
    bool arrowsBound;
  };
  for (const Case& c : std::vector<Case>{
           {"track 1", SceneParts(), true, true},
           {"track 2 addresses the track-1 shake", SceneParts().track2(), true, true},
           {"no LUMORA", SceneParts().lumoraWith(""), false, false},
           {"LUMORA without a shake", SceneParts().lumoraWith(R"({"type": "Text"})"), false, false},
           {"LUMORA with only the track-2 shake", SceneParts().lumoraWith(R"({"type": "shake2"})"), false, false},
           {"track 2 with only the track-2 shake", SceneParts().track2().lumoraWith(R"({"type": "shake2"})"), false,
            false},
           {"no touch steering", SceneParts().noArrows(), true, false},
       }) {
    TestWorld w(registerGameComponents);
    w.load(scene(c.parts));
    w.frames(1);
    const std::string suffix = c.parts.suffix;
    call(w, "SpeedNumber", "SpeedSettings" + suffix, "playButton");

    // The field is read by name, so the same line serves both tracks, whose components are
    // different C++ types.
    EXPECT_EQ(fieldOf(w, "SpeedNumber", "SpeedSettings" + suffix, "playing"), true)
        << c.what << ": the run is under way";
    EXPECT_EQ(sounds(w, "Start"), 1) << c.what;
    // Both lookups may find nothing, depending on the case. The expected shake value is then not
    // compared, and the unbound arrows below are what shows that the start ended early.
    if (w.find("LUMORA")) {
      if (shake* s = w.object("LUMORA").get<shake>()) {
        EXPECT_EQ(s->shakeOn, c.shakeOn ? 1 : 0) << c.what;
      }
      if (shake2* s = w.object("LUMORA").get<shake2>()) {
        EXPECT_EQ(s->shakeOn, 0) << c.what << ": nothing switches shake2";
      }
    }
    // Pressing the right arrow is how the binding becomes visible: the press reaches the car's own
    // flag only if the start has connected the two.
    call(w, "Arrows", "touchControls" + suffix, "oikealleDown");
    EXPECT_EQ(fieldOf(w, "auto(Clone)", "BasicCar" + suffix, "oikealle"), c.arrowsBound) << c.what;
  }
}

}  // namespace
}  // namespace lumora::test
