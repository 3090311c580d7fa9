// A menu at rest is not drawn again: the windowed loop presents only frames that differ, so the
// renderer and the UI must each say when theirs would not, and say so again at the first change.
#include <gtest/gtest.h>

#include <string>

#include "GameWindow.h"

namespace lumora::test {
namespace {

int changedFrames(GameWindow& g, int frames) {
  int changed = 0;
  for (int i = 0; i < frames; ++i) {
    GameWindow::Changes c = g.frameChanges();
    changed += c.scene || c.ui;
  }
  return changed;
}

TEST(AtRest, AMenuWithNothingMovingIsNotDrawnAgainUntilSomethingChanges) {
  for (const std::string track : {"LumoraScene", "LumoraScene2"}) {
    SCOPED_TRACE(track);
    // Low graphics: no snow falls, so once the car stands at the start nothing moves.
    GameWindow g(track, {{"isHighSave", 1}, {"SecondMapUnlocked", 1}});
    g.frames(180);
    EXPECT_EQ(changedFrames(g, 60), 0);

    // The pointer coming onto a button is a change (it lights up), and so is the track menu the
    // click opens.
    UiBox button = g.box(*g.w.find("OpenMaps").get());
    g.w.input.setPointer(
        {button.left + button.width / 2, static_cast<float>(g.height()) - (button.top + button.height / 2)});
    EXPECT_TRUE(g.frameChanges().ui) << "the button under the pointer";
    g.w.input.setButton(0, true);
    g.frames(1);
    g.w.input.setButton(0, false);
    g.frames(1);
    EXPECT_GT(changedFrames(g, 2), 0) << "the track menu opening";
    EXPECT_TRUE(g.w.find("MapScreen")) << "the click opened the track menu";
    g.frames(300);
    EXPECT_EQ(changedFrames(g, 30), 0) << "the open track menu at rest";
  }
}

}  // namespace
}  // namespace lumora::test
