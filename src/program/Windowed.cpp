#include "program/Windowed.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#include "backend/Renderer.h"
#include "backend/Screenshot.h"
#include "backend/Ui.h"
#include "backend/Window.h"
#include "backend/audio/SdlAudio.h"
#include "engine/input/Bindings.h"
#include "engine/input/Input.h"
#include "engine/scene/ScriptedFrames.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "engine/text/Translate.h"
#include "engine/ui/BoundKeys.h"
#include "engine/ui/MenuFocus.h"
#include "program/Autopilot.h"
#include "program/EndSignals.h"
#include "program/ScriptPlayer.h"
#include "replay/RaceWatch.h"
#include "replay/RunPlayer.h"

namespace lumora {

namespace {

// Records a presented frame in the --frame-times file, once the GL work is done rather than
// only queued. Without the option, frames are not held up.
void recordFrame(FrameTimes* times, double workStart) {
  if (!times) return;
  glFinish();
  times->presented(workStart);
}

std::string cannotWrite(const char* option, const std::filesystem::path& file) {
  return std::string(option) + " " + file.string() + ": cannot be written";
}

// Whether `file` can be written, known before the run instead of after it: the file is opened
// for appending, so an existing one keeps what it holds, and one made only for asking goes again.
// Only a plain file or a new name will do: a pipe would stall the game here, and a device such as
// /dev/full is no place for a picture or the frame times.
bool writable(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return false;
  bool existed = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
  bool ok = std::ofstream(file, std::ios::app).good();
  if (ok && !existed) std::filesystem::remove(file, ec);
  return ok;
}

/// Whether a frame is put on screen. One that would show just what the window shows already is
/// not drawn onto the back buffer nor presented, so a menu at rest costs next to nothing; the
/// loop asks for every frame (`force`) after anything happened to the window, which may have
/// lost its picture.
struct Showing {
  bool force = true;   // draw and present the next frame, whatever it shows
  bool drawn = false;  // the last frame was drawn onto the back buffer
  bool skip = false;   // a replay's frame played unseen: nothing is drawn nor heard
};

// ---- A replay's own keys and banner ----

/// A replay played at one of these speeds; Up and Down step through them.
constexpr double kReplaySpeeds[] = {0.5, 1, 2, 4, 8};
constexpr double kReplaySkipSeconds = 5;  // Right skips this much game time ahead
constexpr int kReplayFramesAtOnce = 600;  // at most this many recorded frames in one window frame

/// Where a replay stands: its speed, time owed to it, and what its banner says.
struct ReplayState {
  int speed = 1;       // index into kReplaySpeeds
  double owed = 0;     // seconds of game time to play before the next window frame
  bool ready = false;  // a recorded frame is readied, `dt` long
  double dt = 0;
  bool leave = false;  // Escape: the replay is left
};

std::string clockText(double seconds) {
  const int s = static_cast<int>(std::max(seconds, 0.0));
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
  return text;
}

std::string speedText(double speed) {
  char text[16];
  std::snprintf(text, sizeof text, speed < 1 ? "%.1fx" : "%.0fx", speed);
  return text;
}

void replayKeys(const WindowEvents& ev, ReplayState& r) {
  for (int code : ev.keys) {
    if (code == keys::kEscape) r.leave = true;
    if (code == keys::kUp) r.speed = std::min(r.speed + 1, static_cast<int>(std::size(kReplaySpeeds)) - 1);
    if (code == keys::kDown) r.speed = std::max(r.speed - 1, 0);
    if (code == keys::kRight) r.owed += kReplaySkipSeconds;
  }
}

/// Plays the replay's frames that the time since the last window frame (at its speed) owes it;
/// only the last of them is drawn. False once the recording has no frame left.
bool playReplayFrames(const WindowedRun& run, ReplayState& r, double elapsed, Showing& showing) {
  World& world = run.world;
  r.owed += std::min(elapsed, Time::kMaxOwedPerFrame) * kReplaySpeeds[r.speed];
  for (int played = 0; played < kReplayFramesAtOnce; ++played) {
    if (!r.ready) {
      if (!run.replay->next(r.dt)) return false;
      r.ready = true;
    }
    if (r.owed < r.dt) break;
    r.owed -= r.dt;
    r.ready = false;
    // A frame that another follows at once in this window frame is played unseen and unheard.
    showing.skip = r.owed >= r.dt && played + 1 < kReplayFramesAtOnce;
    world.frame(r.dt);
    showing.skip = false;
  }
  r.owed = std::min(r.owed, kReplaySkipSeconds * 4);  // a slow machine does not run up a debt
  return true;
}

/// What the banner says now: the run, the time and progress, the keys and the speed.
Ui::ReplayBanner replayBanner(const WindowedRun& run, const ReplayState& r) {
  Ui::ReplayBanner b;
  const double frames = std::max<double>(run.replayFrames, 1);
  const double shown = std::max<double>(run.replay->framesReadied(), run.replayFrom) - run.replayFrom;
  const double length = std::max<double>(frames - run.replayFrom, 1);
  b.progress = static_cast<float>(std::clamp(shown / length, 0.0, 1.0));
  const double seconds = shown / 60, total = length / 60;  // recorded frames are 1/60 s, near enough
  b.time = clockText(seconds) + " / " + clockText(total);
  b.run = run.replayTitle;
  // TRANSLATORS: a replay's keys; {speed} is "2x", {skip} "0:05". Keep the key names P, Up,
  // Down, Right and Escape as the keys say.
  b.keys = fillIn(tr("P pause   Up/Down speed {speed}   Right skip {skip}   Escape leave"),
                  {{"speed", speedText(kReplaySpeeds[r.speed])}, {"skip", clockText(kReplaySkipSeconds)}});
  return b;
}

void playLoop(const WindowedRun& run, Window& window, MenuFocus& focus,
              const std::function<void(bool paused)>& drawPaused, Showing& showing, FrameTimes* times,
              ReplayState& replay) {
  World& world = run.world;
  Display& display = world.display();
  bool paused = false, pausedByFocus = false;
  // Quiet paused frames in a row: nothing happened to the window in them. ImGui settles a change
  // over two frames (a window's size is known one frame after it first shows), so the paused
  // picture is drawn twice before it is left on screen.
  int quietPaused = 0;
  double last = Window::seconds();
  double due = last;    // when this frame was due, on Window::seconds()
  double gameTime = 0;  // start of the next frame, seconds of game time
  RaceWatch race;       // whether a run is on, which alone holds the screensaver off
  for (;;) {
    double workStart = FrameTimes::now();
    window.setBindings(boundNow(world));  // as the settings have them now
    WindowEvents ev = window.poll(run.replay ? nullptr : &world.input(), display);
    if (ev.quit || EndSignals::received()) break;
    showing.force = ev.any;
    showing.drawn = false;
    bool wasPaused = paused;
    if (ev.pauseKey) {
      paused = !paused;
      pausedByFocus = false;
    }
    for (const MenuKey& key : ev.menu) {
      if (!run.replay) focus.press(world, key, paused);
    }
    if (run.replay) replayKeys(ev, replay);
    if (replay.leave) break;
    if (wasPaused && ev.clicked && !run.replay) {
      // A click plays on, for a player without keys; it presses nothing under the pointer.
      paused = pausedByFocus = false;
      Input::Pending p = world.input().pending();
      p.down = p.up = {};
      world.input().setPending(p);
    }
    if (ev.lostFocus && !paused) paused = pausedByFocus = true;
    if (ev.gainedFocus && pausedByFocus) paused = pausedByFocus = false;

    double now = Window::seconds();
    double dt = now - last;
    last = now;
    bool present = true;
    if (paused) {
      // A still game shows the same picture: drawing it again would only cost.
      quietPaused = ev.any ? 0 : quietPaused + 1;
      present = quietPaused <= 2;
      if (present) drawPaused(true);
    } else if (run.replay) {
      quietPaused = 0;
      showing.drawn = false;
      if (!playReplayFrames(run, replay, dt, showing)) break;
      if (!showing.drawn) drawPaused(false);  // no frame due at a slow speed: the banner still moves
      present = showing.drawn;
    } else {
      quietPaused = 0;
      if (!run.player.applyDue(world, gameTime)) break;
      if (run.autopilot) run.autopilot->steer(world, gameTime);
      // A frame's time in a 32-bit float: what a run file keeps of it in four bytes, exactly.
      world.frame(static_cast<float>(dt));
      gameTime += std::min(static_cast<double>(static_cast<float>(dt)), Time::kMaxOwedPerFrame);
      if (world.application().quitRequested()) break;
      if (world.application().takePauseRequest()) paused = true;
      present = showing.drawn;
    }
    if (!paused) race.afterFixedStep(world);
    window.holdScreensaver(!paused && race.running());
    if (present) {
      window.apply(display);
      window.swap();
      recordFrame(times, workStart);
    }
    // Where the swap waits for the display it sets the pace, and the loop's own a little quicker
    // than the refresh only stands in for a driver that says it waits but does not.
    double period = (window.vsync() ? 0.9 : 1.0) / window.refreshRate();
    due = nextFrameDue(due, Window::seconds(), period);
    Window::sleep(due - Window::seconds());
  }
}

void screenshotLoop(const WindowedRun& run, Window& window, bool& captureNext, FrameTimes* times) {
  World& world = run.world;
  double workStart = 0;
  auto before = [&](double start, bool last) {
    workStart = FrameTimes::now();
    if (window.poll(nullptr, world.display()).quit) {
      throw WindowError("interrupted before " + std::to_string(run.seconds) + " s of game time; no screenshot written");
    }
    if (!run.player.applyDue(world, start)) return false;
    if (run.autopilot) run.autopilot->steer(world, start);
    captureNext = last;
    return true;
  };
  auto after = [&] {
    window.apply(world.display());
    window.swap();
    recordFrame(times, workStart);
  };
  playScriptedFrames(world, run.seconds, before, after);
  captureNext = false;
}

}  // namespace

double nextFrameDue(double due, double now, double period) {
  double next = due + period;
  return now - next >= period ? now : next;
}

void runWindowed(const WindowedRun& run) {
  World& world = run.world;
  // Both files are tried first, so that a bad name costs no run.
  if (run.screenshot && !writable(*run.screenshot)) throw WindowError(cannotWrite("--screenshot", *run.screenshot));
  std::optional<FrameTimes> times;
  if (run.frameTimes) {
    if (!writable(*run.frameTimes)) throw WindowError(cannotWrite("--frame-times", *run.frameTimes));
    times.emplace(*run.frameTimes);
    if (!times->good()) throw WindowError(cannotWrite("--frame-times", *run.frameTimes));
  }
  FrameTimes* timesOrNone = times ? &*times : nullptr;
  // Sized before it opens: an off-screen window keeps the surface it was made with.
  if (run.window) world.display().setResolution(run.window->width, run.window->height, false);
  Window window(world.display(), "Lumora", run.log);
  world.application().setOpener(&Window::openUrl);  // screenshot runs only record links
  Renderer renderer(run.assets, run.log);
  world.setKeepDrawnPlacements(true);  // the renderer draws motion between fixed steps
  world.loadSceneNow(run.scene);
  if (run.prepare) run.prepare();
  if (run.replay) {
    // The frames before the run play at once; the window is still asked now and then, so that
    // closing it or SIGTERM ends even a long game's replay at any moment.
    double dt = 0;
    while (run.replay->framesReadied() < run.replayFrom && run.replay->next(dt)) {
      if (run.replay->framesReadied() % 1024 == 0 &&
          (window.poll(nullptr, world.display()).quit || EndSignals::received()))
        return;
      world.frame(dt);
    }
  }
  renderer.preload(world);

  // Screenshot runs are silent: they only have to look right, and stay repeatable.
  std::optional<SdlAudio> audio;
  if (!run.screenshot) audio.emplace(run.assets, run.log);

  Ui ui(run.log);
  ui.setModelPictures(
      [&renderer](const std::string& model, int pixels) { return renderer.modelPicture(model, pixels); });

  bool captureNext = false;
  Showing showing;
  Image image;
  // The scene, then the UI over it; a screenshot is the window's picture with both. A frame
  // that would show just what the last one did leaves the back buffer alone.
  MenuFocus focus;
  ReplayState replay;
  auto drawAll = [&](bool paused) {
    window.apply(world.display());  // a size asked for in this frame is this frame's size
    if (run.replay) ui.setReplayBanner(replayBanner(run, replay));
    ui.setFocused(paused || run.replay || run.screenshot ? nullptr : focus.focused(world));
    if (paused) {
      std::string key = inputName(boundNow(world).code(Action::Pause, Slot::Key1));
      // TRANSLATORS: under "Paused": {key} is the pause key as bound ("P").
      const char* hint =
          key.empty() ? (run.replay ? tr("Escape to play on") : tr("Escape, or a click, to play on"))
                      : (run.replay ? tr("{key} or Escape to play on") : tr("{key} or Escape, or a click, to play on"));
      ui.setPausedHint(fillIn(hint, {{"key", key}}));
    }
    if (audio) audio->setPaused(paused);  // every frame is drawn through here, paused or not
    int w = window.drawableWidth(), h = window.drawableHeight();
    bool sceneChanged = renderer.render(world, w, h);
    bool uiChanged = ui.build(world, w, h, paused, window.pixelRatio());
    showing.drawn = sceneChanged || uiChanged || paused || showing.force || run.screenshot;
    if (!showing.drawn) return;
    renderer.show(w, h);
    ui.paint(w, h);
    if (captureNext) image = Ui::capture(w, h);
  };
  world.setDrawHook([&] {
    if (showing.skip) return;
    drawAll(false);
    if (audio) audio->sync(world);
  });
  struct Unhook {
    World& w;
    ~Unhook() { w.setDrawHook(nullptr); }
  } unhook{world};

  auto finishTimes = [&] {
    if (times && !times->finish()) throw WindowError(cannotWrite("--frame-times", *run.frameTimes));
  };
  if (!run.screenshot) {
    playLoop(run, window, focus, drawAll, showing, timesOrNone, replay);
    return finishTimes();
  }

  screenshotLoop(run, window, captureNext, timesOrNone);
  if (image.rgb.empty()) {
    // The run ended before its last frame (a quit, or no time at all): show what stands now.
    captureNext = true;
    drawAll(false);
  }
  if (std::string why = writePng(*run.screenshot, image); !why.empty()) {
    throw WindowError(cannotWrite("--screenshot", *run.screenshot) + " (" + why + ")");
  }
  finishTimes();
}

}  // namespace lumora
