// The settings screen's other buttons: opening refused during a run, the credits and resolution
// panels in place of the controls, the erase with its reload of the first track five seconds
// later, the window sizes, full screen, the two web pages and the exit.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/application/Application.h"
#include "settings/SettingsScene.h"

namespace lumora::test {
namespace {

// The screen and the play button take turns: in every state checked here exactly one of them is
// on. Closing is pressed even after a refused opening and must lead to the same state.
TEST(SettingsScreen, OpensOnlyWhileNoRunIsUnderWayAndAlwaysCloses) {
  struct Case {
    const char* what;
    bool playing;
    SettingsParts parts;
    bool opens;
  };
  for (const Case& c : std::vector<Case>{
           {"waiting for a run", false, {}, true},
           {"during a run", true, {}, false},
           {"without the speed level a run cannot be ruled out", false, SettingsParts::without("speedNumberi"), false},
       }) {
    SettingsRig<Track2> r({}, c.parts);
    // The flag can be set in the last row too, because only the menu's reference to the speed
    // level is left out there, not the level itself. The refusal thus comes from the absent
    // reference and not from the flag, which is false.
    r.speed().playing = c.playing;
    r.press("SettingsOpen");
    EXPECT_EQ(r.own("SettingsScreen"), c.opens) << c.what;
    EXPECT_EQ(r.own("Play"), !c.opens) << c.what;
    r.press("SettingsClose");
    EXPECT_FALSE(r.own("SettingsScreen")) << c.what;
    EXPECT_TRUE(r.own("Play")) << c.what;
  }
}

TEST(SettingsScreen, ThePanelsReplaceTheControlsAndShowThePlayButton) {
  struct Case {
    const char* show;
    const char* hide;
    const char* panel;
  };
  for (const Case& c :
       {Case{"showCredits", "hideCredits", "Credits"}, Case{"showResolutions", "hideResolutions", "Resolutions"}}) {
    SettingsRig<Track1> r;
    r.press("SettingsOpen");
    // Opening the screen has to hide the play button first; otherwise finding it on after the
    // panel is shown would prove nothing.
    ASSERT_FALSE(r.own("Play"));
    r.press(c.show);
    EXPECT_TRUE(r.w.object(c.panel).shown()) << c.show;
    for (const std::string& control : kSettingsControls) EXPECT_FALSE(r.own(control)) << c.show << ": " << control;
    EXPECT_TRUE(r.own("Play")) << c.show;
    // Hiding a panel goes back one step, to the open settings screen, and not out of it: the
    // controls return, the play button goes again and the screen itself stays on.
    r.press(c.hide);
    EXPECT_FALSE(r.own(c.panel)) << c.hide;
    for (const std::string& control : kSettingsControls) EXPECT_TRUE(r.own(control)) << c.hide << ": " << control;
    EXPECT_FALSE(r.own("Play")) << c.hide;
    EXPECT_TRUE(r.own("SettingsScreen")) << c.hide;
  }
}

TEST(SettingsReset, NoLeavesEveryKeyAsItWas) {
  SettingsRig<Track1> r({{"ennatys1", 500}, {"carSave", 3}, {"totalDrived", 20000}});
  // Taken after the start, so it holds the two choices the start writes as well as the three
  // seeded keys. Comparing with the seed alone would fail.
  auto before = r.w.store->entries();
  r.press("showResetOptions");
  EXPECT_TRUE(r.own("ResetMenu"));
  r.press("resetNo");
  EXPECT_FALSE(r.own("ResetMenu"));
  // A reload would come after some 300 frames, so 400 are enough to show that none was set going.
  r.w.frames(400);
  EXPECT_EQ(r.w.store->entries(), before);
  EXPECT_EQ(r.w.world->sceneName(), "test");
}

template <class Track>
void resetAndReload() {
  const char* track = Track::number == 1 ? "track 1" : "track 2";
  // The seed mixes progress, a chosen car and settings that differ from a first launch, so that
  // anything surviving the erase shows up later in the store, the label or the level.
  SettingsRig<Track> r({{"ennatys5", 900},
                        {"SecondMapUnlocked", 1},
                        {"Notif6", 1},
                        {"vaikeus", 4},
                        {"volyymiSave", -20},
                        {"isHighSave", 1},
                        {"carSave2", 2}});
  r.press("Musat");
  r.press("Musat");  // "No music": the music stops
  ASSERT_FALSE(r.source("Menu").isPlaying());
  r.press("showResetOptions");
  r.press("resetYes");
  EXPECT_TRUE(r.w.store->entries().empty()) << track << ": erased at once";
  EXPECT_FALSE(r.own("ResetMenu")) << track;
  EXPECT_EQ(r.label("ResetText"), "Savedata deleted! Game will reload soon.") << track;

  // Pressed in frame 1, at 1/60 s: due at 5 + 1/60 s, which is frame 301.
  r.w.frames(299);
  EXPECT_EQ(r.w.world->sceneName(), "test") << track << ": frame 300 is still the old scene";
  // The old scene goes on running for five seconds after the erase, and nothing in it may write a
  // key back during that time.
  EXPECT_TRUE(r.w.store->entries().empty()) << track;
  r.w.frames(1);
  EXPECT_EQ(r.w.world->sceneName(), "LumoraScene") << track;
  // The scene is swapped at the end of the frame before; its start, which sets the labels and
  // writes the two choices, needs this further frame.
  r.w.frames(1);
  // The first track's menu type is right for both instantiations, since the reload leads to
  // LumoraScene even from track 2. The word `template` is needed because the type of `r` depends
  // on Track.
  EXPECT_EQ(r.w.template component<SettingsMenu>("SettingsButton").isHigh, 0) << track;
  EXPECT_EQ(r.label("MusaLabel"), "LUMORA") << track;
  EXPECT_EQ(r.label("GraffaLabel"), "high") << track;
  EXPECT_EQ(r.w.store->entries(), (std::map<std::string, float>{{"musaSetti", 0}, {"isHighSave", 0}})) << track;
  // The label says "LUMORA" again, yet there is silence: the music object outlives the reload in
  // the stopped state that the two presses gave it.
  EXPECT_FALSE(r.source("Menu").isPlaying()) << track << ": the kept music object does not start the menu music again";
}

TEST(SettingsReset, YesErasesEverythingAndReloadsTheFirstTrackFiveSecondsLater) {
  resetAndReload<Track1>();
  resetAndReload<Track2>();
}

TEST(SettingsWindow, ResolutionsAreExactAndWindowedAndFullScreenOnlyGoesOn) {
  struct Case {
    const char* operation;
    int width, height;
  };
  SettingsRig<Track1> r;
  for (const Case& c : {Case{"Res480", 854, 480}, Case{"Res720", 1280, 720}, Case{"Res1080", 1920, 1080},
                        Case{"Res1440", 2560, 1440}, Case{"Res4k", 3840, 2160}}) {
    // Every round enters full screen first, so that the size button has something to leave.
    // Without this, the windowed check would pass even if the button never touched the mode.
    r.press("fullscreenToggle");
    ASSERT_TRUE(r.w.world->display().fullScreen());
    r.press(c.operation);
    const Display& d = r.w.world->display();
    EXPECT_EQ(d.width(), c.width) << c.operation;
    EXPECT_EQ(d.height(), c.height) << c.operation;
    EXPECT_FALSE(d.fullScreen()) << c.operation;
  }
  // The loop ended windowed at 3840 by 2160. The first press enters full screen, and the second
  // would leave it again if the operation were a true toggle.
  r.press("fullscreenToggle");
  r.press("fullscreenToggle");
  EXPECT_TRUE(r.w.world->display().fullScreen()) << "a second press keeps full screen";
  EXPECT_EQ(r.w.world->display().width(), 3840) << "and keeps the size";
}

TEST(SettingsLinks, OpenOnlyWebAddressesFromTheScene) {
  struct Case {
    const char* what;
    std::string fields;
    std::vector<std::string> opened;
    bool refusalNoted;
  };
  // The raw strings use the delimiter `~` because one address contains a closing bracket followed
  // by a quote, which would end a plain raw string early.
  for (const Case& c : std::vector<Case>{
           {"both addresses set",
            R"~(, "orvantoUrl": "https://music.example/", "kelvioUrl": "http://videos.example/c/x")~",
            {"https://music.example/", "http://videos.example/c/x"},
            false},
           {"another scheme",
            R"~(, "orvantoUrl": "file:///etc/passwd", "kelvioUrl": "javascript:alert(1)")~",
            {},
            true},
           {"an address with a space",
            R"~(, "orvantoUrl": "https://a.example/ x", "kelvioUrl": "https://b.example")~",
            {"https://b.example"},
            true},
           {"addresses left unset", "", {}, true},
       }) {
    SettingsRig<Track1> r({}, SettingsParts::withFields(c.fields));
    r.press("linkToOrvanto");
    r.press("linkToKelvio");
    // The addresses are compared in the order of the presses. In the row with the space the first
    // is refused and the second still opens, so one refusal does not block the other link.
    EXPECT_EQ(r.w.world->application().openedUrls(), c.opened) << c.what;
    EXPECT_EQ(r.w.log.str().find("refused") != std::string::npos, c.refusalNoted) << c.what;
  }
}

TEST(SettingsLinks, WithoutABrowserTheScreenSaysSoAndWhereThePageIs) {
  struct Case {
    const char* what;
    std::string opener;  // what the opener answers: "" opened
    std::string note;    // what the screen says after the press
  };
  for (const Case& c : std::vector<Case>{
           {"a browser opens it", "", ""},
           {"no browser", "xdg-open is not installed", "No web browser opened it. The page is at https://b.example"},
       }) {
    SettingsRig<Track2> r(
        {}, SettingsParts::withFields(
                R"~(, "kelvioUrl": "https://b.example", "orvantoUrl": "ftp://x", "linkNote": "Canvas/ResetText")~"));
    Application& app = r.w.world->application();
    // Opening is switched on, but the opener is replaced by one that merely returns the row's
    // answer, so no browser is started. An empty answer means success and leaves the note empty.
    app.setLinks(Application::Links::Open);
    app.setOpener([&](const std::string&) { return c.opener; });
    r.press("linkToKelvio");
    EXPECT_EQ(r.label("ResetText"), c.note) << c.what;
    // The ftp address is refused whatever the opener would answer, and its message replaces the
    // note that the first press may have left.
    r.press("linkToOrvanto");
    EXPECT_EQ(r.label("ResetText"), "This link cannot be opened.") << "a refused address, " << c.what;
    r.press("hideCredits");
    EXPECT_EQ(r.label("ResetText"), "") << "the note goes with the credits";
  }
}

TEST(SettingsExit, QuitsTheApplication) {
  SettingsRig<Track2> r;
  // Quitting is a request the application remembers, so the test can go on and read it. Checking
  // it beforehand shows that the press is what raises it.
  EXPECT_FALSE(r.w.world->application().quitRequested());
  r.press("exitGame");
  EXPECT_TRUE(r.w.world->application().quitRequested());
}

}  // namespace
}  // namespace lumora::test
