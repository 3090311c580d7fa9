#!/usr/bin/env python3
"""Plays the real game as a person would: in its own window on a virtual X server (Xvfb),
pressing keys with xdotool and looking at the screen, which Xvfb keeps in a file (-fbdir).

The game opens in a window smaller than the screen, under a window manager (evilwm, which
honours a window's wish to be full screen), in a session that also names a Wayland server that
is not there, so that the game falls back to X11. The window's class (WM_CLASS, read with
xprop) is the launcher entry's StartupWMClass and the entry's own name, which docks match them
by, and the window carries an icon. F11 takes it full screen, and the picture then
reaches the screen's corners. There it checks that clicking + raises the speed level, that a
run starts (Space), that the arrow keys steer the car each its own way, and that P pauses the
run and Escape resumes it, at the fastest speed level (where the car goes farthest soonest); then F11 brings
the window back at its size, and a game asked for a window larger than the screen opens inside
it. The car is found on screen as the red near the start, less the
kerbs' red seen there while it stood ready. Each arrow's run is read where the car is first a
little way off the start, against the run left alone there: the start stands before a bend, and
a car held at full lock meets a bank within a second or two. After a run the result card may
cover the start: the next car counts as ready once the card stands.

  real_client_test.py LUMORA       exit 0 passed, 1 failed, 77 skipped (Xvfb, xdotool, evilwm or xprop missing)
"""

import glob
import math
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
WIDTH, HEIGHT = 1280, 720  # the screen, and the game's picture once full screen
WINDOW = (960, 540)  # the window the game opens in, in the middle of the screen
CAR = 30  # pixels: a little more than half the car's length
BOX = 150  # pixels each side of the start where the car is looked for
FAR = 30  # pixels off the start that show the car drove off
# Pixels the car drives in each run before its way is read: about 5 units, where a car held at full
# lock is some 20 px off the straight line (it turns on a circle of 7 units, some 75 px) and still
# far from both banks, which the start's bend brings within 100 px.
READ = 60
TURNED = 8  # degrees off the straight line there that count as a turn: finding the car's middle wobbles by 3
MOVED = 8  # pixels off the start that count as driving: finding the car's middle wobbles by 2 or 3
PLUS_BUTTON = (586, 680)  # the middle of the speed level's + button (white), in a 1280x720 picture
PLUS_EDGE = (566, 664)  # a point of that button's dark face
LEVEL_BOX = (505, 655, 545, 705)  # where the speed level is written, in yellow, left of the button
PROMPT_BOX = (430, 590, 850, 630)  # where "Space or Play to drive" is written, in yellow, while a car stands ready
CARD_BOX = (430, 300, 850, 360)  # where the result card writes "Score 123", in yellow, after a run
CLICKS_TO_FASTEST = 2  # a fresh save stands at speed level 2 of 4
PACKAGING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging")


class Failed(Exception):
    pass


# ---- The virtual screen ----

class Screen:
    """An Xvfb server of its own, on the first free display, and what it shows."""

    def __init__(self, folder, size=(WIDTH, HEIGHT), manager=True):
        self.fb = os.path.join(folder, "Xvfb_screen0")
        ready_r, ready_w = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(ready_w), "-screen", "0", "{}x{}x24".format(*size), "-fbdir", folder,
             "-nolisten", "tcp"], pass_fds=(ready_w,), stderr=subprocess.DEVNULL)
        os.close(ready_w)
        number = b""
        while not number.endswith(b"\n"):
            c = os.read(ready_r, 1)
            if not c:
                raise Failed("Xvfb did not start")
            number += c
        os.close(ready_r)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("SDL_VIDEODRIVER", None)
        self.manager = None
        if not manager:
            return
        # Xvfb has only its built-in fonts, and evilwm gives up without the one it asks for.
        self.manager = subprocess.Popen(["evilwm", "-fn", "fixed"], env=self.env, stderr=subprocess.DEVNULL)
        if not until(self.managed):
            self.close()
            raise Failed("the window manager did not start")

    def managed(self):
        """Whether a window manager runs there: only one answers how many desktops there are."""
        return self.xdotool("get_num_desktops").strip().isdigit()

    def xdotool(self, *args, timeout=10):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=timeout).stdout

    def close(self):
        for process in (self.manager, self.server):
            if process:
                process.terminate()
                process.wait()

    def shot(self):
        """The screen now (the root window, X's own XWD format in the file)."""
        with open(self.fb, "rb") as f:
            return Shot(f.read())


class Shot:
    def __init__(self, xwd):
        header = struct.unpack(">25I", xwd[:100])
        self.width, self.height, self.stride = header[4], header[5], header[12]
        self.pixels = xwd[header[0] + 12 * header[19]:]  # after the header and its colour map

    def rgb(self, x, y):
        at = y * self.stride + 4 * x
        return self.pixels[at + 2], self.pixels[at + 1], self.pixels[at]

    def points(self, colour, box=None, step=1):
        """The points of the shot, or of its part `box` (x0, y0, x1, y1), whose (r, g, b) is of
        the `colour` (a test)."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        points = []
        for y in range(max(y0, 0), min(y1, self.height), step):
            line = self.pixels[y * self.stride:(y + 1) * self.stride]
            for x in range(max(x0, 0), min(x1, self.width), step):
                if colour(line[4 * x + 2], line[4 * x + 1], line[4 * x]):
                    points.append((x, y))
        return points

    def red(self, box=None, step=1):
        """The red points: the car's body, and the kerbs and the barn, which stay put."""
        return self.points(lambda r, g, b: r > 60 and r > 3 * g and r > 2 * b, box, step)  # dimmed too, when paused

    def fills_screen(self):
        """Whether the game's picture reaches the screen's four corners, where only the root
        window's black is while the game's window is smaller."""
        return all(sum(self.rgb(x, y)) > 30 for x in (0, self.width - 1) for y in (0, self.height - 1))

    def plus_button(self):
        """Whether the speed level's + button is where a full-screen game shows it."""
        return min(self.rgb(*PLUS_BUTTON)) > 200 and max(self.rgb(*PLUS_EDGE)) < 90

    def yellow(self, box):
        """The yellow points of the part `box`: the words the game wants seen."""
        return frozenset(self.points(lambda r, g, b: r > 200 and g > 150 and b < 130, box))

    def level(self):
        """The speed level's figure, as the set of its points."""
        return self.yellow(LEVEL_BOX)

    def prompt(self):
        """Whether the start prompt shows: a car stands ready (it comes a moment after the game)."""
        return len(self.yellow(PROMPT_BOX)) > 100

    def card(self):
        """Whether the result card stands: a run is over, and the next car stands (or soon will)
        at the start, which the card may cover."""
        return len(self.yellow(CARD_BOX)) > 100


def middle(points):
    return (sum(x for x, _ in points) / len(points), sum(y for _, y in points) / len(points))


def distance(a, b):
    return math.hypot(a[0] - b[0], a[1] - b[1])


def pos(p):
    return f"({p[0]:.0f}, {p[1]:.0f})"


def cross(a, b):
    return a[0] * b[1] - a[1] * b[0]


class Game:
    """The game in its window, the keyboard and the pointer, and where its car is."""

    def __init__(self, lumora, screen, home, window=WINDOW):
        self.screen = screen
        # A Wayland session whose server is gone: the game tries it first and falls back to X11.
        runtime = os.path.join(home, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = dict(screen.env, XDG_DATA_HOME=home, SDL_AUDIODRIVER="dummy", XDG_RUNTIME_DIR=runtime,
                   WAYLAND_DISPLAY="lumora-test-no-such-wayland")
        # Unrecorded: no kept run, so no ghost car (red too) drives beside the one the test follows.
        self.process = subprocess.Popen([lumora, "--window", "{}x{}".format(*window), "--no-record"], env=env,
                                        stderr=subprocess.PIPE, text=True)
        window = self.xdotool("search", "--sync", "--onlyvisible", "--name", "^Lumora$", timeout=30).split()
        if not window:
            raise Failed("the game's window did not show")
        self.window = window[0]
        # The pointer rests inside the window, and out of the way of the buttons, whatever its size.
        self.xdotool("mousemove", str(WIDTH // 2), str(HEIGHT // 3))
        self.xdotool("windowfocus", "--sync", self.window)
        self.box = None  # the part of the screen around the start where the car is looked for
        self.still = set()  # the red in it that stays put: the kerbs

    def xdotool(self, *args, timeout=10):
        return self.screen.xdotool(*args, timeout=timeout)

    def key(self, name):
        self.xdotool("key", name)

    def geometry(self):
        """The window's place and size (x, y, width, height), as the X server has them."""
        fields = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", self.window).split())
        return tuple(int(fields.get(name, 0)) for name in ("X", "Y", "WIDTH", "HEIGHT"))

    def size(self):
        """The window's width and height, as the X server has them."""
        return self.geometry()[2:]

    def shows(self, size, full):
        """Whether the window has that size, and the picture does (full) or does not reach the
        screen's corners."""
        return self.size() == size and self.screen.shot().fills_screen() == full

    def find_start(self, ready, driving):
        """Finds the start from a shot of the car standing ready and one of it driving off: the
        car is where most red changed (snowflakes passing over the kerbs change a little). From
        then on the car is the red near the start that was not there while it stood ready."""
        changed = set(ready.red(step=2)) ^ set(driving.red(step=2))
        cells = {}
        for x, y in changed:
            cells.setdefault((x // CAR, y // CAR), []).append((x, y))
        if not cells:
            return None
        start = middle(max(cells.values(), key=len))  # between where the car stood and where it is
        red = ready.red()
        for _ in range(3):  # closer to where it stood each time
            parked = [p for p in red if distance(p, start) < CAR]
            if not parked:
                return None
            start = middle(parked)
        x, y = int(start[0]), int(start[1])
        self.box = (x - BOX, y - BOX, x + BOX, y + BOX)
        self.still = {(px + dx, py + dy) for px, py in red if distance((px, py), start) >= CAR
                      for dx in (-1, 0, 1) for dy in (-1, 0, 1)}
        # Where car() sees the car standing ready, so that a car back at the start is seen just there.
        return self.car(ready)

    def car(self, shot=None):
        """The middle of the car's red near the start, in `shot` or the screen now, or None when
        the car is not there."""
        red = [p for p in (shot or self.screen.shot()).red(self.box) if p not in self.still]
        return middle(red) if len(red) > 20 else None

    def wait_until_ready(self, start, timeout=45):
        """Waits for the next car at the start, as run_held() wants it: twice in a row, a second
        apart, either the car stands there or the result card stands over the middle of the
        screen, where it may hide the start. A car put back there stands up to 3 pixels from
        where the first one stood."""
        end = time.monotonic() + timeout
        seen = []
        at = None
        while time.monotonic() < end and seen[-2:] != [True, True]:
            at = self.car()
            seen.append(self.screen.shot().card() or (at is not None and not far(start, at, MOVED)))
            time.sleep(1)
        if seen[-2:] != [True, True]:
            raise Failed(f"no car came back to the start {pos(start)}; the last place seen: {at and pos(at)}")

    def running(self):
        """Whether a run is under way: neither the start prompt nor the result card shows."""
        shot = self.screen.shot()
        return not shot.prompt() and not shot.card()

    def run_held(self, arrow, start):
        """Holds `arrow` from the start, which also starts the run, and gives the first place the
        car is seen READ pixels or more off the start, before it can reach a bank; None when the
        car was lost nearer than that."""
        # The respawned car may stand at the start a moment after the card shows, or before the
        # game takes a press for it (on a loaded machine, seconds): a press that started nothing
        # is made once more.
        for _ in range(5):
            self.xdotool("keydown", arrow)
            if until(self.running, timeout=10):
                break
            self.xdotool("keyup", arrow)
            time.sleep(0.5)
        else:
            raise Failed(f"holding {arrow} did not start a run: the start prompt or the card stayed")
        way = {"off": False, "at": None}

        def read():
            at = self.car()
            if far(start, at, READ):
                way["at"] = at
                return True
            if far(start, at, MOVED):
                way["off"] = True
                return False
            # Gone, or back at the start, once it had driven off: lost (a crash) before it went as far.
            return way["off"]
        try:
            if not until(read):
                raise Failed(f"holding {arrow}, the car did not drive {READ} pixels off the start {pos(start)}")
        finally:
            self.xdotool("keyup", arrow)
        return way["at"]

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
        return self.process.communicate(timeout=20)[1]


def desktop_identity(game):
    """Docks match a window to its launcher entry by the window's class: it must be the entry's
    StartupWMClass and the entry's own name (its desktop id). The window also carries an icon."""
    entries = glob.glob(os.path.join(PACKAGING, "*.desktop"))
    if len(entries) != 1:
        raise Failed(f"not one launcher entry in {PACKAGING}: {entries}")
    desktop_id = os.path.basename(entries[0])[:-len(".desktop")]
    with open(entries[0], encoding="utf-8") as f:
        wm_class = [line.strip().split("=", 1)[1] for line in f if line.startswith("StartupWMClass=")]
    if wm_class != [desktop_id]:
        raise Failed(f"the launcher entry {desktop_id}.desktop says StartupWMClass {wm_class}, not its own id")

    def xprop(name):
        return subprocess.run(["xprop", "-id", game.window, "-notype", name], env=game.screen.env,
                              capture_output=True, text=True, timeout=10).stdout
    shown = xprop("WM_CLASS").strip()
    if shown != f'WM_CLASS = "{desktop_id}", "{desktop_id}"':
        raise Failed(f"the window's class is {shown!r}, not the launcher entry's {desktop_id}")
    icon = xprop("_NET_WM_ICON")
    if "Icon (128 x 128)" not in icon:
        raise Failed(f"the window carries no 128 px icon: {icon[:80]!r}")
    print(f"the window's class is {desktop_id}, the launcher entry's, and it carries an icon")


def full_screen(game):
    """F11 takes the window, drawn in the middle of the screen, full screen: the game's picture
    then fills it, buttons and all, where the rest of the test looks and clicks."""
    if not until(lambda: sum(game.screen.shot().rgb(WIDTH // 2, HEIGHT // 2)) > 30):
        raise Failed("the game drew nothing in its window")
    if not game.shows(WINDOW, False):
        raise Failed(f"the window is {game.size()}, not {WINDOW} in the middle of the screen, before F11")
    game.key("F11")
    if not until(lambda: game.shows((WIDTH, HEIGHT), True)):
        raise Failed(f"F11 did not take the game full screen: the window is {game.size()}")
    if not until(lambda: game.screen.shot().plus_button()):
        raise Failed(f"full screen, the speed level's + button is not at {PLUS_BUTTON}")
    print(f"F11: the window went from {WINDOW} to full screen {(WIDTH, HEIGHT)}")


def back_in_a_window(game):
    game.key("F11")
    if not until(lambda: game.shows(WINDOW, False)):
        raise Failed(f"F11 again did not bring the window back at {WINDOW}: it is {game.size()}")
    print(f"F11 again: the window is back at {WINDOW}")


def full_screen_on_a_large_desktop(lumora, folder, home):
    """On a desktop twice the window's size, F11 draws the picture at the window's real size,
    whatever size the window is given: the + button stands where it does in a picture of that
    size, and the picture reaches the window's four corners. Here no window manager answers the
    wish to be full screen, as some do not, and the window keeps its size. (It once drew at the
    desktop's size inside the unchanged window, its bottom-left quarter showing.)"""
    fb = os.path.join(folder, "fb-large")
    os.mkdir(fb)
    screen = Screen(fb, (2 * WIDTH, 2 * HEIGHT), manager=False)
    game = None
    try:
        game = Game(lumora, screen, home, window=(WIDTH, HEIGHT))
        if not until(lambda: sum(screen.shot().rgb(WIDTH, HEIGHT)) > 30):
            raise Failed("the game drew nothing in its window on the large desktop")
        game.key("F11")
        time.sleep(2)  # the window manager's answer, if any

        def drawn_whole():
            x, y, width, height = game.geometry()
            shot = screen.shot()
            plus = (x + PLUS_BUTTON[0] * width // WIDTH, y + PLUS_BUTTON[1] * height // HEIGHT)
            edge = (x + PLUS_EDGE[0] * width // WIDTH, y + PLUS_EDGE[1] * height // HEIGHT)
            corners = [(x + dx, y + dy) for dx in (2, width - 3) for dy in (2, height - 3)]
            return (width > 0 and min(shot.rgb(*plus)) > 200 and max(shot.rgb(*edge)) < 90
                    and all(sum(shot.rgb(*c)) > 30 for c in corners))
        if not until(drawn_whole):
            raise Failed(f"after F11 on a {2 * WIDTH}x{2 * HEIGHT} desktop the picture does not fill the window"
                         f" {game.geometry()}")
        print(f"F11 on a {2 * WIDTH}x{2 * HEIGHT} desktop: the picture fills the window {game.size()}")
    finally:
        if game:
            sys.stderr.write(game.close())
        screen.close()


def capped_to_the_screen(lumora, screen, home):
    """A window asked larger than the screen opens inside it, so that no menu is out of reach."""
    asked = (3 * WIDTH, 3 * HEIGHT)
    game = Game(lumora, screen, home, window=asked)
    try:
        def inside():
            x, y, width, height = game.geometry()
            return width > 0 and height > 0 and x >= 0 and y >= 0 and x + width <= WIDTH and y + height <= HEIGHT
        if not until(lambda: sum(game.screen.shot().rgb(WIDTH // 2, HEIGHT // 2)) > 30 and inside()):
            raise Failed(f"asked for {asked}, the window is {game.geometry()}: not inside the {WIDTH}x{HEIGHT} screen")
        print(f"asked for {asked}: the window is {game.size()}, inside the screen")
    finally:
        sys.stderr.write(game.close())


def play(game):
    # The fastest speed level, so that the car goes far enough in a few seconds to show it turns.
    for _ in range(CLICKS_TO_FASTEST):
        level = game.screen.shot().level()
        game.xdotool("mousemove", *map(str, PLUS_BUTTON), "click", "1")
        if not until(lambda: game.screen.shot().level() != level):
            raise Failed(f"clicking + at {PLUS_BUTTON} did not raise the speed level")
    game.xdotool("mousemove", str(WIDTH // 2), str(HEIGHT // 3))
    if not until(lambda: game.screen.shot().prompt()):
        raise Failed("no car stood ready: the start prompt did not show")
    ready = game.screen.shot()

    # A run starts with Space, and the car drives off on its own.
    game.key("space")
    found = {}

    def drove_off():
        found["start"] = game.find_start(ready, game.screen.shot())
        found["car"] = game.car() if found["start"] else None
        return far(found["start"], found["car"])
    if not until(drove_off):
        raise Failed("Space did not start a run: no car drove off the start")
    start = found["start"]

    def read_straight():
        found["car"] = game.car()
        return far(start, found["car"], READ)
    if not until(read_straight):
        raise Failed(f"left alone, the car did not drive {READ} pixels off the start {pos(start)}")
    straight = found["car"]

    # P pauses: the picture stands still, falling snow and all. Escape resumes: the car drives on.
    game.key("p")

    def stands_still():
        paused = game.screen.shot().pixels
        time.sleep(1)
        return game.screen.shot().pixels == paused
    if not until(stands_still, timeout=10):
        raise Failed("P did not pause the run: the picture still changes")
    before = game.car()
    game.key("Escape")
    if not until(lambda: far(before, game.car(), 2)):
        raise Failed(f"Escape did not resume the run: the car stayed at {before and pos(before)}")

    # Each arrow held from the start (which also starts the run) turns the car its own way off
    # the straight line of the run left alone, each run read as it first is as far off the
    # start: the start stands before a bend, and a car held at full lock soon meets a bank.
    # Seen from above with the screen's y pointing down, a turn to the left is a negative angle,
    # one to the right a positive one.
    heading = (straight[0] - start[0], straight[1] - start[1])
    ways = {}
    for arrow in ("Left", "Right"):
        game.wait_until_ready(start)
        at = game.run_held(arrow, start)
        if at is None:
            raise Failed(f"holding {arrow}, the car was lost before it had gone {READ} pixels off the start {pos(start)}")
        way = (at[0] - start[0], at[1] - start[1])
        ways[arrow] = (at, math.degrees(math.atan2(cross(heading, way), heading[0] * way[0] + heading[1] * way[1])))
    said = "; ".join(f"{arrow} held to {pos(at)}, {angle:+.0f} degrees" for arrow, (at, angle) in ways.items())
    said = f"from {pos(start)}, left alone to {pos(straight)}; {said}"
    for arrow, side in (("Left", -1), ("Right", 1)):
        if ways[arrow][1] * side < TURNED:
            raise Failed(f"{arrow} does not steer to the {arrow.lower()}: {said}")
    print(f"the arrows steer each their own way: {said}")


def until(condition, timeout=20):
    """Whether `condition` came true within `timeout` seconds, looked at every 0.1 s: the game
    runs slower in a sanitizer build or on a busy machine, so nothing here waits a fixed time."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.1)
    return False


def far(a, b, by=FAR):
    """Whether b is a place at least `by` pixels from a."""
    return a is not None and b is not None and distance(a, b) >= by


def main():
    missing = [tool for tool in ("Xvfb", "xdotool", "evilwm", "xprop") if shutil.which(tool) is None]
    if missing:
        print(f"skipped: {' and '.join(missing)} not found (packages xvfb, xdotool, evilwm, x11-utils;"
              " tools/setup.sh --test installs them)")
        return SKIPPED
    with tempfile.TemporaryDirectory(prefix="lumora-real-client-") as folder:
        fb = os.path.join(folder, "fb")
        os.mkdir(fb)
        screen = game = None
        try:
            screen = Screen(fb)
            game = Game(sys.argv[1], screen, os.path.join(folder, "home"))
            desktop_identity(game)
            full_screen(game)
            play(game)
            back_in_a_window(game)
            sys.stderr.write(game.close())
            game = None
            capped_to_the_screen(sys.argv[1], screen, os.path.join(folder, "home"))
            full_screen_on_a_large_desktop(sys.argv[1], folder, os.path.join(folder, "home"))
        except (Failed, subprocess.TimeoutExpired) as e:
            print(f"real client: {e}", file=sys.stderr)
            return 1
        finally:
            if game:
                sys.stderr.write(game.close())
            if screen:
                screen.close()
    print("the entry's class and an icon; full screen and back; a run started, paused, resumed and steered both"
          " ways; a window too large capped; full screen drawn whole on a desktop larger than the window")
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    sys.exit(main())
