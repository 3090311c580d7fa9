#!/usr/bin/env python3
"""Makes the two tracks: assets/generated/scenes/LumoraScene.json (the Countryside) and LumoraScene2.json
(the City), the templates they create things from (cars, pickups, effects, music) and the track
pictures of the track menu.

Both scenes come from one builder with each track's traits: the same menus, the same run, with
the track-2 twin of every component that has one. Each holds the whole game for its track: a
closed road seen whole from a fixed camera, the scenery, the spawners, the menus. Standard
library only:

  python3 tools/make_scenes.py            writes the files
  python3 tools/make_scenes.py --check    fails if a committed file differs from what it makes
"""

import json
import math
import pathlib
import random
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "scenes"))

from generated import arguments, emit, finish  # noqa: E402
from build import (CentreLine, button, call, comp, label, model, obj, panel, picture, rect, text,  # noqa: E402
                   yaw_of)

ROOT = pathlib.Path(__file__).resolve().parent.parent
ASSETS = ROOT / "assets"
GENERATED = ASSETS / "generated"  # all this tool writes, apart from hand-made files

# The road and the cars are shaped together for a player who reacts a quarter second late:
# every bend's centre line is at least 1.5 times the cars' tightest circle and its inner edge no
# tighter than that circle, and the road is wide enough to catch a late correction.
ROAD_WIDTH = 16
BANK = 2.6             # snowbanks reach this far out from each edge (the game's Road default)
FULL_LOCK_RADIUS = 7   # the cars' tightest turn: the same at every speed, both turn rates scaling together
MIN_BEND_RADIUS = max(1.5 * FULL_LOCK_RADIUS, FULL_LOCK_RADIUS + ROAD_WIDTH / 2)  # 15, checked for every corner
# The start: at the default level the car covers this share of its lap in the run's first 5 s.
# At level 2 the multiplier is 0.07 at once and 0.07 more every 0.1 s, so in those 5 s the car
# drives 8.9 seconds' worth of its speed at multiplier 1.
EARLY_SHARE = 0.0406
EARLY_MULTIPLIER_SECONDS = sum(0.07 * k * 0.1 for k in range(1, 51))

PICKUP_SCALE = 1.8
MUSIC_VOLUME = 0.2  # -14 dB
CRASH_DUCK = 9      # dB the music steps aside by under a crash
# The volume slider, dB: at its left end the mixer is silent; a step right of it the music, the
# quietest source (0.2 of 128 steps), still rounds to a step of the mixer's.
VOLUME_RANGE = (-30, 0)
FENCE_Z = -31            # the Countryside's fence, where the camera sees it whole (checked in countryside)
SHAKE_AMOUNT = 0.075     # the driving shake's base radius, units: at its cap (5 times) about 4 px at 720p
GOLD = [1, 0.84, 0.3]
SNOW = [0.93, 0.95, 1.0]

# The first music is the menu's carol; its composer's page is the credits' first link. The
# second is the game's own About page, shipped in assets/pages and opened from wherever the
# assets are installed (the game has no address on the web).
COMPOSER_URL = "https://en.wikipedia.org/wiki/Franz_Xaver_Gruber"
MAKER_URL = "about.html"

TRACKS = [
    {
        "scene": "LumoraScene", "twin": "", "key": "country", "title": "Countryside",
        # A lap short enough to be seen whole in the first minute, its four bends open and alike
        # enough that none of them is where every run ends.
        "corners": [(-25, -16), (24, -17), (25, 17), (-24, 16)],
        "radii": [15, 16, 15, 16],
        "start": (1, 3),  # the car waits this far before this corner's bend (negative: inside it)
        "sky": [0.09, 0.13, 0.25], "fog": [0.16, 0.2, 0.33], "ground": [0.9, 0.93, 1.0],
        "surface": [0.3, 0.31, 0.36],
        "cars": [  # shop order: model, name
            ("car_red", "The original red car"), ("car_snowy", "Snowy car"), ("car_travel", "Travel van"),
            ("car_rock", "Rock van"), ("car_firework", "Firework pickup truck"), ("car_triangle", "Strange triangle truck")],
        "prefab_numbers": range(1, 7),
        # (corner, distance before its bend (negative: into it), offset toward the bend's outside)
        "snowmen": [(2, 4, 3.5), (3, 12, 3.5), (0, -10, 3.5)],
        "presents": [], "elves": [],
    },
    {
        "scene": "LumoraScene2", "twin": "2", "key": "city", "title": "The City",
        "corners": [(-22, -18), (22, -18), (22, 18), (-22, 18)],
        "radii": [18, 15, 18, 15],
        "start": (1, -6),
        "sky": [0.07, 0.09, 0.2], "fog": [0.13, 0.15, 0.27], "ground": [0.62, 0.64, 0.7],
        "surface": [0.24, 0.25, 0.29],
        "cars": [
            ("car_city", "The original city car"), ("car_sledge", "Santa's Sledge"), ("car_snowplow", "Snowplow"),
            ("car_hippie", "Hippie van"), ("car_rapsu", "Rapsu"), ("car_initialp", "Initial P")],
        "prefab_numbers": range(7, 13),
        "snowmen": [(2, 3, 3.5), (3, 14, 3.5), (0, -12, 3.5)],
        "presents": [(1, 12, 2.6), (2, -10, 2.6)],
        "elves": [(1, -6, -5), (3, -6, -5)],  # inside the bend, facing across
    },
]

# Components that have a track-2 twin, named with a "2" in the City.
TWINNED = {"BasicCar", "SpeedSettings", "touchControls", "Score", "unlockNotifScript", "posahtaa", "snowman",
           "ShopMenu", "lukkoScript", "CarSpawner", "MapMenu", "lukkoMapScript", "giftScript", "SettingsMenu",
           "runHud", "resultCard", "shopMarker", "boardScreen"}


def kind(track, name):
    return name + track["twin"] if name in TWINNED else name


# ---- The camera: the whole road in view, clear of the menus at the screen's edges ----

PITCH = 62      # degrees down from the horizon
FOV = 45        # vertical, degrees
ASPECT = 16 / 9
VIEW = (-0.8, 0.8, -0.72, 0.76)  # where the road may fall on screen, in normalised x and y: clear of the menus


def project(camera, point):
    """Normalised screen x, y of a world point (x, y, z) from `camera` (x, y, z) at PITCH."""
    p = math.radians(PITCH)
    d = [point[i] - camera[i] for i in range(3)]
    depth = -d[1] * math.sin(p) + d[2] * math.cos(p)
    up = d[1] * math.cos(p) + d[2] * math.sin(p)
    t = math.tan(math.radians(FOV) / 2)
    return d[0] / (depth * t * ASPECT), up / (depth * t)


def fit_camera(line):
    """The lowest camera that sees every edge point inside VIEW."""
    half = ROAD_WIDTH / 2 + BANK
    edges = []
    for i in range(0, len(line.points)):
        x, z, hx, hz, _ = line.points[i]
        for s in (-half, half):
            edges.append((x + hz * s, 0, z - hx * s))
    x0, x1, z0, z1 = line.bounds()
    cx = (x0 + x1) / 2

    def fits(h):
        # Slide the camera along z until the road is centred between VIEW's top and bottom.
        lo, hi = z0 - 3 * h, z1
        for _ in range(60):
            cz = (lo + hi) / 2
            ys = [project((cx, h, cz), e)[1] for e in edges]
            if (max(ys) - VIEW[3]) > (VIEW[2] - min(ys)):
                lo = cz
            else:
                hi = cz
        pts = [project((cx, h, cz), e) for e in edges]
        ok = all(VIEW[0] <= px <= VIEW[1] and VIEW[2] <= py <= VIEW[3] for px, py in pts)
        return ok, cz

    lo, hi = 10, 300
    for _ in range(50):
        mid = (lo + hi) / 2
        if fits(mid)[0]:
            hi = mid
        else:
            lo = mid
    return cx, hi, fits(hi)[1]


# ---- Templates ----

def effect(name, colour, count, speed, size, lifetime, sound=None, extra=(), duck=0, calm=False):
    parts = [comp("ParticleSystem", playOnAwake=True, count=count, color=colour, speed=speed, size=size,
                  lifetime=lifetime), comp("disappearAfteraWhile")]
    if calm:
        parts.append(comp("calmBurst"))
    if sound:
        parts.append(comp("AudioSource", clip=sound, playOnAwake=True, **({"duckMusic": duck} if duck else {})))
    return obj(name, *parts, children=list(extra))


# ---- Pickup feedback: what a pickup's points look like from the high camera ----

def rising_points(words, lines=1):
    """The words that rise from a pickup and fade, laid out where the camera sees the effect."""
    return obj("Points", comp("UiRect", anchor=[0, 0, 0], offset=[0, 50, 0], size=[520, 70 * lines + 20, 0], inWorld=True),
               text(words, 36, GOLD), comp("risingLabel", riseSpeed=120, lifetime=1.2), position=[0, 1.5, 0])


def shared_templates():
    # Bursts are sized to read from the fixed camera, a little more than a car's length across.
    return {
        # Reduced motion calms the crash's fire and smoke (calmBurst).
        "fx_explosion": effect("explosion", [1, 0.55, 0.15], 90, 9, 0.7, 1.3, "explosion.wav", extra=[
            obj("Smoke", comp("ParticleSystem", playOnAwake=True, count=40, color=[0.35, 0.35, 0.4], speed=4,
                              size=1.1, lifetime=2.0), comp("calmBurst"))], duck=CRASH_DUCK, calm=True),
        "fx_splat": effect("splat", SNOW, 70, 8, 1.1, 1.1, "smash.wav", extra=[rising_points("+100")]),
        "fx_present": effect("sparkle", GOLD, 60, 7, 0.9, 0.9, "pickup.wav", extra=[rising_points("+100")]),
        "fx_nearmiss": effect("nearmiss", [0.4, 0.9, 1.0], 50, 8, 0.8, 0.8, "nearmiss.wav",
                              extra=[rising_points("Near miss!\n+100", lines=2)]),
        "fx_elfburst": effect("elfburst", [0.2, 0.8, 0.3], 60, 7, 0.9, 1.0, "smash.wav"),
        "mm_music": obj("MusicMaster", comp("MusicScript", pelimusa="MusicMaster/Game", pelimusa2="MusicMaster/Alternative",
                                            menumusa="MusicMaster/Menu"), children=[
            # The music sits under the effects: its loud passages 8 dB or more under their loudest
            # moments, as played (bench/mix_bench).
            obj("Menu", comp("AudioSource", clip="menu.mid", loop=True, volume=MUSIC_VOLUME)),
            obj("Game", comp("AudioSource", clip="game.mid", loop=True, volume=MUSIC_VOLUME)),
            obj("Alternative", comp("AudioSource", clip="alternative.mid", loop=True, volume=MUSIC_VOLUME))]),
        "mm_transition": obj("TransitionMaster", comp("fadeInOut", transitiontime=1)),
    }


# Each car's extent from its model (x half width, top, z back, z front) and, for the backfiring
# coupe, where its exhaust is.
CAR_SIZES = {
    "car_red": (0.81, 1.82, -1.63, 1.63), "car_snowy": (0.81, 1.55, -1.67, 1.92), "car_travel": (0.87, 2.22, -2.1, 1.98),
    "car_rock": (0.88, 2.05, -2.02, 2.02), "car_firework": (0.81, 1.89, -1.83, 1.83),
    "car_triangle": (0.85, 1.72, -1.84, 1.84), "car_city": (0.81, 1.49, -1.53, 1.53), "car_sledge": (0.74, 1.79, -1.6, 1.39),
    "car_snowplow": (1.0, 1.94, -1.77, 2.36), "car_hippie": (0.84, 1.73, -1.83, 1.83), "car_rapsu": (0.82, 1.02, -1.88, 1.72),
    "car_initialp": (0.81, 1.1, -1.7, 1.68),
}
RAPSU_EXHAUST = (0.5, 0.3, -1.88)


def car_motion(track):
    """Every car's speed at multiplier 1 on this track (its lap's EARLY_SHARE in the first 5 s)
    and the turn rate that gives it the FULL_LOCK_RADIUS circle."""
    speed = EARLY_SHARE * CentreLine(track["corners"], track["radii"]).length / EARLY_MULTIPLIER_SECONDS
    speed = round(speed, 4)
    # Rounded up, so that the circle stays within FULL_LOCK_RADIUS.
    return speed, math.ceil(speed / (FULL_LOCK_RADIUS * 0.25 * math.pi / 180) * 1e4) / 1e4


def car_template(track, model_name):
    hx, top, back, front = CAR_SIZES[model_name]
    length, middle = front - back, (front + back) / 2
    speed, turn = car_motion(track)
    parts = [
        comp(kind(track, "BasicCar"), speed=speed, turnSpeed=turn, extravauhti=0, autonValot="auto/Lights"),
        # The engine, heard from the start of a run, its pitch and level following the speed:
        # at its loudest about 8 dB under the race music's loud passages.
        comp("AudioSource", clip="engine.wav", loop=True, volume=0),
        comp("EngineSound" + track["twin"], quietVolume=0.05, loudVolume=0.15),
        comp(kind(track, "posahtaa"), explosionEffect="fx_explosion"),
        # The crash volume: the body from just over the road (so it touches nothing there, which
        # keeps the physics step cheap) to its roof; the ground beside the road lies higher.
        comp("BoxCollider", size=[2 * hx, top - 0.05, length], center=[0, (top + 0.05) / 2, middle], isTrigger=True,
             layer="car"),
        model(model_name),
    ]
    children = [obj("Lights", model(model_name + "_lights", glow=1)),
                obj("Sensor", comp("BoxCollider", size=[2 * hx + 0.4, top + 0.4, length + 0.4], center=[0, top / 2, middle],
                                   isTrigger=True, layer="carSensor"))]
    if model_name == "car_rapsu":
        parts.append(comp("supraScript", paukku="auto/Bang"))
        children.append(obj("Bang", model("fx_flame", glow=1),
                            comp("ParticleSystem", playOnAwake=True, count=14, color=[1, 0.6, 0.2], speed=3, size=0.25,
                                 lifetime=0.4),
                            comp("AudioSource", clip="backfire.wav", playOnAwake=True),
                            position=RAPSU_EXHAUST, rotation=[-90, 0, 0]))
    return obj("auto", *parts, children=children)


def pickup_templates(track):
    k = track["key"]
    # Pickups are drawn large enough to read from the high camera; their volumes grow with them.
    out = {f"{k}_snowman": obj("snowman", scale=[PICKUP_SCALE] * 3, children=[
        obj("lumiukko", comp(kind(track, "snowman"), splatEffect="fx_splat"), model("snowman"),
            comp("SphereCollider", radius=0.8, center=[0, 0.8, 0], isTrigger=True, layer="pickup"))])}
    if track["presents"]:
        for suffix, tint in (("a", None), ("b", [0.5, 1, 0.6])):
            out[f"{k}_present_{suffix}"] = obj("present", scale=[PICKUP_SCALE] * 3, children=[
                obj("lahja", comp("present", splatEffect="fx_present", splatEffectKohta="present/lahja"),
                    model("present", color=tint),
                    comp("BoxCollider", size=[0.9, 0.9, 0.9], center=[0, 0.45, 0], isTrigger=True, layer="pickup"))])
    if track["elves"]:
        # The elf stands at the road's edge facing across it: its near-miss volume lies beside it,
        # on the road, where a car passing close goes through it.
        out[f"{k}_elf"] = obj("tonttu", scale=[PICKUP_SCALE] * 3, children=[
            obj("Body", comp("tonttu", splatEffect="fx_elfburst", kokoTonttu="tonttu",
                             tonttuNearmissObject="tonttu/NearMiss"), model("elf"),
                comp("CapsuleCollider", radius=0.4, height=1.3, center=[0, 0.65, 0], isTrigger=True, layer="pickup")),
            obj("NearMiss", comp("tonttuNearmiss", splatEffect="fx_elfburst", nearmissEffect="fx_nearmiss",
                                 splatPoint="tonttu/Body", kokoTonttu="tonttu"),
                comp("BoxCollider", size=[1.0, 0.9, 1.3], center=[0, 0.45, 1.15], isTrigger=True, layer="pickup"))])
    return out


def templates(track):
    out = {f"{track['key']}_car{i + 1}": car_template(track, m) for i, (m, _) in enumerate(track["cars"])}
    out.update(pickup_templates(track))
    return out


# ---- The scene ----

def ghost_switch():
    """Shows or hides the ghost car of the best run; a child of the settings' Back button, so it
    goes and comes back with the other controls when a panel takes the screen."""
    path = "Canvas/SettingsScreen/SettingsBackButton/GhostSwitch"
    return button("GhostSwitch", "Ghost car on", (0.5, 0.5), (-480, -290), (300, 76), font=24,
                  click=[call(path, "ghostSwitch.vaihda")], extra=[comp("ghostSwitch")])


def motion_switch():
    """Turns reduced motion on and off; beside the ghost switch, a child of the Back button as it is."""
    path = "Canvas/SettingsScreen/SettingsBackButton/MotionSwitch"
    return button("MotionSwitch", "Reduced motion off", (0.5, 0.5), (-160, -290), (300, 76), font=24,
                  click=[call(path, "motionSwitch.vaihda")], extra=[comp("motionSwitch")])


# ---- Played your way: the controls panel, the how-to, the pause button ----

CONTROLS = "Canvas/SettingsScreen/Controls"
ACTIONS = ["Steer left", "Steer right", "Start", "Pause", "Full screen"]  # in the game's Action order


def controls_buttons():
    """The settings' buttons to the controls panel and the how-to; children of the Back button,
    beside the ghost switch, so they go and come back with the other controls."""
    return [button("ControlsButton", "Controls", (0.5, 0.5), (160, -290), (300, 76), font=24,
                   click=[call("KeyBindings", "keyBindings.open")]),
            button("HowToButton", "How to play", (0.5, 0.5), (480, -290), (300, 76), font=24,
                   click=[call("HowToPlay", "howToPlay.show")])]


def controls_panel():
    """Each action's two keys and its controller button, pressed to change; over the settings."""
    rows = []
    for a, name in enumerate(ACTIONS):
        y = 250 - a * 100
        rows.append(label(f"Action{a}", name, (0.5, 0.5), (-440, y), (300, 80), font=26))
        for s, x in enumerate((-130, 130, 420)):
            cell = 3 * a + s
            rows.append(button(f"Cell{cell}", "-", (0.5, 0.5), (x, y), (240, 80), font=26,
                               click=[{**call("KeyBindings", "keyBindings.listen"), "arg": cell}]))
    return panel("Controls", (1300, 960), [
        label("ControlsTitle", "Controls", (0.5, 0.5), (0, 400), (600, 90), font=40),
        label("KeysHeading", "Keyboard", (0.5, 0.5), (0, 330), (500, 60), font=24, color=[0.85, 0.9, 1]),
        label("PadHeading", "Controller", (0.5, 0.5), (420, 330), (240, 60), font=24, color=[0.85, 0.9, 1]),
        *rows,
        label("ControlsMessage", "", (0.5, 0.5), (0, -240), (1200, 70), font=24, color=GOLD),
        button("ResetBindings", "Defaults", (0.5, 0.5), (-180, -370), (300, 90),
               click=[call("KeyBindings", "keyBindings.resetDefaults")]),
        button("Back", "Back", (0.5, 0.5), (180, -370), (300, 90), click=[call("KeyBindings", "keyBindings.close")],
               back=True)])


HOW_TO = ("How to play\n\nSteer with ← / → or A / D, or the arrows on the screen\n"
          "Hit snowmen, collect presents, near-miss elves\nTouching the snow ends the run\n\n"
          "Press any key, or click, to begin")


def how_to_panel():
    """What a first launch shows over everything: how to play. A notice, it takes no pointer, so the
    first click both puts it away and presses what it is on."""
    return label("HowTo", HOW_TO, (0.5, 0.5), (0, 40), (1200, 520), font=28, shown=False, notice=True)


def pause_button():
    """Pauses the game for a player with a pointer alone; bright through a run, when it is wanted."""
    return button("PauseButton", "Pause", (0, 1), (470, -50), (130, 64), font=24,
                  click=[call("Canvas/PauseButton", "PauseRequest.pause")], extra=[comp("PauseRequest")])


def play_your_way():
    """The objects behind the controls panel and the how-to, always shown so they start at load."""
    return [obj("KeyBindings", comp("keyBindings", panel=CONTROLS, cells=[f"{CONTROLS}/Cell{i}" for i in range(15)],
                                 message=f"{CONTROLS}/ControlsMessage")),
            obj("HowToPlay", comp("howToPlay", panel="Canvas/HowTo", words="Canvas/HowTo"))]


def volume_sliders(settings):
    """The master volume and, under it, the music's and the effects' own: each in decibels, shown
    as a percentage, its left end the mixer's silence and each step right of it heard. The two are
    children of the master's slider, so that they go and come back with it when a panel takes the
    screen."""
    S = "SettingsButton"

    def slider(name, operation, y, words, label_name, children=()):
        return obj(name, comp("Slider", minValue=VOLUME_RANGE[0], maxValue=VOLUME_RANGE[1], value=0, showPercent=True,
                              onValueChanged=[call(S, f"{settings}.{operation}")]),
                   rect((0.5, 0.5), (90, y), (760, 48)),
                   children=[label(label_name, words, (0.5, 0.5), (-440, y), (200, 56), font=24), *children])

    return slider("Slider", "Volyymi", 70, "Volume", "VolumeLabel", children=[
        slider("MusicSlider", "MusicVolume", 15, "Music", "MusicVolumeLabel"),
        slider("EffectsSlider", "EffectsVolume", -40, "Effects", "EffectsVolumeLabel")])


# Buttons whose own action plays a sound (the speed level's click, the start of a run): no second one.
SOUNDING_BUTTONS = {"SpeedDown", "SpeedUp", "Play"}


def with_clicks(tree):
    """Every other button that clicks sounds the menu click; the steering arrows, pressed and held,
    do not."""
    if tree["name"] not in SOUNDING_BUTTONS:
        for c in tree.get("components", []):
            if c["type"] == "Button" and c.get("onClick"):
                c["clickSound"] = "Sounds/Click"
    for child in tree.get("children", []):
        with_clicks(child)
    return tree


def board_switch():
    """Turns the online board on (asking for a name first) and off; beside the Back button, and its
    child like the switches above it."""
    path = "Canvas/SettingsScreen/SettingsBackButton/BoardSwitch"
    return button("BoardSwitch", "Online board off", (0.5, 0.5), (-400, -380), (300, 76), font=24,
                  click=[call(path, "boardSwitch.vaihda")],
                  extra=[comp("boardSwitch", optInPanel="Canvas/SettingsScreen/BoardOptIn",
                              nameField="Canvas/SettingsScreen/BoardOptIn/NameField",
                              addressField="Canvas/SettingsScreen/BoardOptIn/AddressField",
                              messageText="Canvas/SettingsScreen/BoardOptIn/Message")])


def language_switch():
    """Steps through the languages the game speaks; beside the Back button, its child like the
    board switch on its other side."""
    path = "Canvas/SettingsScreen/SettingsBackButton/LanguageSwitch"
    return button("LanguageSwitch", "", (0.5, 0.5), (420, -380), (340, 76), font=24,
                  click=[call(path, "languageSwitch.vaihda")], extra=[comp("languageSwitch")])


def board_opt_in():
    """The panel that asks for the name on the board and its address before anything is sent."""
    P = "Canvas/SettingsScreen/BoardOptIn/"
    switch = "Canvas/SettingsScreen/SettingsBackButton/BoardSwitch"

    def field(name, y, width, characters):
        return button(name, "", (0.5, 0.5), (120, y), (width, 80), font=26, click=[call(P + name, "TextField.focus")],
                      extra=[comp("TextField", maxCharacters=characters)])

    return panel("BoardOptIn", (1200, 800), [
        label("Title", "Online board", (0.5, 0.5), (0, 320), (900, 80), font=36, color=GOLD),
        label("What", "Your best runs go to the board with the name below, to be checked and ranked.\n"
                      "Nothing is sent before you say OK; About tells what is sent.",
              (0.5, 0.5), (0, 220), (1100, 100), font=21, color=[0.85, 0.9, 1]),
        label("NameLabel", "Name", (0.5, 0.5), (-420, 90), (240, 80), font=26),
        field("NameField", 90, 640, 20),
        label("AddressLabel", "Board", (0.5, 0.5), (-420, -20), (240, 80), font=26),
        field("AddressField", -20, 640, 200),
        label("Message", "", (0.5, 0.5), (0, -120), (1100, 70), font=22, color=GOLD),
        button("OK", "OK", (0.5, 0.5), (-180, -280), (300, 90), click=[call(switch, "boardSwitch.liity")]),
        button("Cancel", "Cancel", (0.5, 0.5), (180, -280), (300, 90), click=[call(switch, "boardSwitch.peru")])])


BOARD_ROWS = 10


def board_screen(track):
    """The online board's top 10 of this track and level, this week and of all time."""
    screen = kind(track, "boardScreen")

    def column(period, x, op):
        rows = []
        for k in range(BOARD_ROWS):
            y = 250 - k * 56
            rows.append(obj(f"{period}{k + 1}", text("", 21), rect((0.5, 0.5), (x - 110, y), (540, 52)), children=[
                button("Race", "Race this run", (0.5, 0.5), (x + 270, y), (220, 48), font=18,
                       click=[dict(call("BoardMenu", f"{screen}.{op}"), arg=k + 1)])]))
        return rows

    return panel("BoardScreen", (1700, 960), [
        label("BoardTitle", "", (0.5, 0.5), (0, 410), (1200, 80), font=34, color=GOLD),
        label("WeekTitle", "This week", (0.5, 0.5), (-420, 320), (780, 60), font=26),
        label("AllTitle", "All time", (0.5, 0.5), (420, 320), (780, 60), font=26),
        *column("Week", -420, "raceWeek"), *column("All", 420, "raceAll"),
        label("WeekMine", "", (0.5, 0.5), (-420, -310), (780, 56), font=22, color=GOLD),
        label("AllMine", "", (0.5, 0.5), (420, -310), (780, 56), font=22, color=GOLD),
        label("BoardStatus", "", (0.5, 0.5), (0, -370), (1500, 56), font=22, color=[0.85, 0.9, 1]),
        button("Close", "Close", (0.5, 0.5), (0, -430), (300, 70), click=[call("BoardMenu", f"{screen}.sulje")])])


def board_menu(track):
    """The object carrying the board screen's component."""
    c = "Canvas/BoardScreen/"
    return obj("BoardMenu", comp(kind(track, "boardScreen"), screen="Canvas/BoardScreen", playButton="Canvas/Play",
                                 titleText=c + "BoardTitle", statusText=c + "BoardStatus", weekMine=c + "WeekMine",
                                 allMine=c + "AllMine", weekRows=[c + f"Week{k + 1}" for k in range(BOARD_ROWS)],
                                 allRows=[c + f"All{k + 1}" for k in range(BOARD_ROWS)], trackName=track["title"]
                                 if track["twin"] else "The " + track["title"]))


def open_board_button(track):
    # Beside the pause button, left of the middle, clear of the cars' and tracks' buttons.
    return button("OpenBoard", "Board", (0, 1), (640, -50), (180, 64), font=24,
                  click=[call("BoardMenu", f"{kind(track, 'boardScreen')}.avaa")])


def menus(track):
    """The Canvas: the main screen and every menu, the same on both tracks but for the twins."""
    speed = kind(track, "SpeedSettings")
    shop = kind(track, "ShopMenu")
    maps = kind(track, "MapMenu")
    settings = kind(track, "SettingsMenu")
    touch = kind(track, "touchControls")
    gift = kind(track, "giftScript")
    S = "SettingsButton"
    top_right = (1, 1)

    cars = []
    for i, (m, _) in enumerate(track["cars"]):
        x, y = (-430 + 430 * (i % 3), 150 - 290 * (i // 3))
        cars.append(button(f"Car{i + 1}", None, (0.5, 0.5), (x, y), (360, 250), click=[call("Shop", f"{shop}.SelectCar{i + 1}")],
                           extra=[picture(model_name=m)]))
    locks = [obj(f"Lock{i + 1}", rect((0.5, 0.5), (-430 + 430 * (i % 3) + 140, 150 - 290 * (i // 3) + 85), (80, 80)),
                 picture(icon="lock", color=GOLD)) for i in range(1, 6)]
    shop_screen = panel("ShopScreen", (1500, 960), [
        label("Info", "Select one!", (0.5, 0.5), (0, 390), (1300, 90), font=30),
        label("Random", "", (0.5, 0.5), (0, 320), (1300, 60), font=22, color=[0.8, 0.85, 1]),
        *cars, *locks,
        label("InUse", "In use", (0.5, 0.5), (0, 0), (180, 44), font=20, color=[0.1, 0.1, 0.14], extra=[picture(color=GOLD)]),
        button("Close", "Close", (0.5, 0.5), (0, -400), (300, 90), click=[call("Shop", f"{shop}.ShopClose")], back=True)])

    map_screen = panel("MapScreen", (1500, 960), [
        label("Info", "Select one!", (0.5, 0.5), (0, 380), (1300, 120), font=28),
        button("Map1", None, (0.5, 0.5), (-330, 40), (560, 400), click=[call("MapMenu", f"{maps}.SelectMap1")],
               extra=[picture(model_name="map_country")]),
        label("Map1Name", "Countryside", (0.5, 0.5), (-330, -200), (560, 60), font=28),
        button("Map2", None, (0.5, 0.5), (330, 40), (560, 400), click=[call("MapMenu", f"{maps}.SelectMap2")],
               extra=[picture(model_name="map_city")]),
        label("Map2Name", "The City", (0.5, 0.5), (330, -200), (560, 60), font=28),
        obj("Lock", rect((0.5, 0.5), (330 + 220, 40 + 150), (100, 100)), picture(icon="lock", color=GOLD), children=[
            label("LockHint", "Unlock every Countryside car to open the City", (0.5, 0.5), (330, -258), (620, 56), font=20,
                  color=GOLD)]),
        button("Confirm", "Go!", (0.5, 0.5), (-180, -380), (300, 90), click=[call("MapMenu", f"{maps}.ConfirmSelectedMap")]),
        button("Close", "Close", (0.5, 0.5), (180, -380), (300, 90), click=[call("MapMenu", f"{maps}.mapShopClose")],
               back=True)])

    credits_text = ("Lumora, a Christmas driving game, made by the Lumora team.\n\n"
                    "Music, arranged for the game: Silent Night (Franz Xaver Gruber, 1818),\n"
                    "Deck the Halls and We Wish You a Merry Christmas (traditional carols).\n\n"
                    "Made with SDL2, SDL2_mixer, FluidSynth and the TimGM6mb sound font, OpenGL,\n"
                    "Dear ImGui, Bullet Physics, SQLite, nlohmann/json, stb and the DejaVu fonts.")
    # The same size as the settings screen it stands in, so that their borders line up.
    credits = panel("Credits", (1300, 960), [
        label("Names", credits_text, (0.5, 0.5), (0, 190), (1200, 420), font=21),
        button("ComposerLink", "About Franz Xaver Gruber", (0.5, 0.5), (-320, -100), (560, 90), font=22,
               click=[call(S, f"{settings}.linkToOrvanto")]),
        button("VideoLink", "About Lumora", (0.5, 0.5), (320, -100), (560, 90), font=22,
               click=[call(S, f"{settings}.linkToKelvio")]),
        # Where a link could not be opened (no browser), the settings say so here.
        label("LinkNote", "", (0.5, 0.5), (0, -168), (1200, 40), font=18, color=[0.85, 0.9, 1]),
        button("ClosedGift", None, (0.5, 0.5), (560, -330), (110, 110), click=[call("Gift", f"{gift}.GiftOpened")],
               extra=[picture(icon="gift", color=[0.8, 0.12, 0.15])]),
        obj("OpenedGift", rect((0.5, 0.5), (560, -330), (110, 110)), picture(icon="openGift", color=[0.8, 0.12, 0.15]),
            shown=False),
        button("Back", "Back", (0.5, 0.5), (0, -360), (300, 90), click=[call(S, f"{settings}.hideCredits")], back=True)])
    reset = panel("ResetMenu", (1000, 460), [
        label("Question", "Erase all progress? This cannot be undone.", (0.5, 0.5), (0, 80), (900, 160), font=26),
        button("Yes", "Yes, erase", (0.5, 0.5), (-190, -120), (320, 100), click=[call(S, f"{settings}.resetYes")]),
        button("No", "No", (0.5, 0.5), (190, -120), (320, 100), click=[call(S, f"{settings}.resetNo")], back=True)])
    resolutions = panel("Resolutions", (620, 900), [
        button(n, words, (0.5, 0.5), (0, 330 - k * 110), (460, 90), click=[call(S, f"{settings}.{op}")], back=n == "Back")
        for k, (n, words, op) in enumerate([
            ("480", "854 x 480", "Res480"), ("720", "1280 x 720", "Res720"), ("1080", "1920 x 1080", "Res1080"),
            ("1440", "2560 x 1440", "Res1440"), ("4K", "3840 x 2160", "Res4k"), ("FullScreen", "Full screen", "fullscreenToggle"),
            ("Back", "Back", "hideResolutions")])])
    # The size the game has now, marked in the list.
    resolutions["components"].append(comp("resolutionMarks", buttons=[
        f"Canvas/SettingsScreen/Resolutions/{n}" for n in ("480", "720", "1080", "1440", "4K", "FullScreen")]))
    settings_screen = panel("SettingsScreen", (1300, 960), [
        label("SettingLogo", "Settings", (0.5, 0.5), (0, 390), (600, 100), font=40),
        # The settings component hides and shows its eight controls when a panel takes the screen;
        # what stands beside a control (its label, the resolution button beside the graphics) is its
        # child, so that it goes and comes back with it.
        button("GraphicSetting", "Graphics", (0.5, 0.5), (-200, 250), (360, 90), click=[call(S, f"{settings}.Graffat")],
               children=[label("GraffaLabel", "high", (0.5, 0.5), (200, 250), (360, 90), font=28, color=GOLD),
                         button("ResolutionsButton", "Resolution", (0.5, 0.5), (-200, -202), (360, 84),
                                click=[call(S, f"{settings}.showResolutions")])]),
        button("MusicSettingsButton", "Music", (0.5, 0.5), (-200, 140), (360, 90), click=[call(S, f"{settings}.Musat")],
               children=[label("MusaLabel", "LUMORA", (0.5, 0.5), (200, 140), (360, 90), font=28, color=GOLD)]),
        volume_sliders(settings),
        button("Savedata", "Erase data", (0.5, 0.5), (-200, -112), (360, 84), click=[call(S, f"{settings}.showResetOptions")]),
        button("CreditsButton", "Credits", (0.5, 0.5), (200, -112), (360, 84), click=[call(S, f"{settings}.showCredits")]),
        button("ExitButton", "Quit game", (0.5, 0.5), (200, -202), (360, 84), click=[call(S, f"{settings}.exitGame")]),
        button("SettingsBackButton", "Back", (0.5, 0.5), (0, -380), (300, 90), click=[call(S, f"{settings}.SettingsClose")],
               back=True, children=[ghost_switch(), motion_switch(), *controls_buttons(), board_switch(),
                                                language_switch()]),
        reset, credits, resolutions, controls_panel(), board_opt_in()])

    def arrow(name, side, down, up):
        # A press steers the car bound at the run's start and, when none is under way, starts one
        # as Play does; the arrow that started it steers only once pressed again.
        x = 115 if side == "left" else -115
        return button(name, None, (0 if side == "left" else 1, 0), (x, 115), (170, 170),
                      press=[call("Canvas/Arrows", f"{touch}.{down}"), call("SpeedNumber", f"{speed}.playButton")],
                      release=[call("Canvas/Arrows", f"{touch}.{up}")],
                      extra=[picture(icon=side, color=[0.92, 0.95, 1])])

    return obj("Canvas", children=[
        *hud_plate(),
        label("ScoreLabel", "Score 0", (0, 1), (200, -45), (360, 60), font=28),
        label("RecordLabel", "Highscore   0", (0, 1), (200, -100), (360, 50), font=22, color=[0.85, 0.9, 1]),
        label("Congrats", " ", (0.5, 1), (0, -130), (900, 160), font=36, color=GOLD),
        # The bottom row: the speed level and the play button, low enough to leave the road in view.
        speed_plate(),
        label("SpeedCaption", "Speed", (0.5, 0), (-380, 60), (170, 80), font=24, color=[0.85, 0.9, 1]),
        button("SpeedDown", "-", (0.5, 0), (-260, 60), (90, 80), font=40, click=[call("SpeedNumber", f"{speed}.vaikeusAlas")]),
        label("SpeedLabel", "2", (0.5, 0), (-170, 60), (90, 80), font=40, color=GOLD),
        button("SpeedUp", "+", (0.5, 0), (-80, 60), (90, 80), font=40, click=[call("SpeedNumber", f"{speed}.vaikeusYlös")]),
        button("Play", "Play", (0.5, 0), (150, 60), (300, 80), font=34, click=[call("SpeedNumber", f"{speed}.playButton")]),
        obj("Arrows", comp(touch), children=[
            arrow("Right", "right", "oikealleDown", "oikealleUp"),
            arrow("Left", "left", "vasemmalleDown", "vasemmalleUp")]),
        button("OpenShop", "Cars", top_right, (-560, -55), (200, 70), click=[call("Shop", f"{shop}.ShopOpen")]),
        button("OpenMaps", "Tracks", top_right, (-340, -55), (200, 70), click=[call("MapMenu", f"{maps}.mapShopOpen")]),
        button("OpenSettings", "Settings", top_right, (-120, -55), (200, 70), click=[call(S, f"{settings}.SettingsOpen")]),
        open_board_button(track),
        *run_screen(),
        pause_button(),
        # Notices and messages: above whichever menu is open.
        label("CarNotice", "New car unlocked! Have a look in the shop.", (0.5, 0.5), (0, CAR_NOTICE_Y),
              (1600, NOTICE_HEIGHT), font=28, color=GOLD, shown=False, notice=True),
        label("MapNotice", "New track unlocked! Have a look at the tracks.", (0.5, 0.5), (0, MAP_NOTICE_Y),
              (1600, NOTICE_HEIGHT), font=28, color=GOLD, shown=False, notice=True),
        # The gift is pressed in the credits: its notice stands in the credits' free band, under the links.
        label("GiftNotice", "You found the secret gift! A new car is waiting in the shop.", (0.5, 0.5), (0, -225),
              (1300, 80), font=28, color=GOLD, shown=False, notice=True),
        label("ResetText", " ", (0.5, 0.5), (0, 60), (1200, 80), font=28, color=GOLD, notice=True),
        shop_screen, map_screen, settings_screen, board_screen(track), how_to_panel(),
        obj("Crossfade", comp("Animator", fadeSeconds=0.25), picture(color=[0.02, 0.03, 0.08]))])


PICKUP_REACH = 0.8 * PICKUP_SCALE  # the half width of a pickup's volume, snowman and present alike
CAR_HALF_WIDTH = 1.0               # the widest car's, its sensor included
ON_THE_WAY = 15                    # road units before or into a bend in which a pickup stands on its outside


def near_bend(line, corner, before, toward_outside):
    """The place `before` a corner's bend (negative: into it), `toward_outside` off the middle on
    the bend's outside (negative: its inside), as (share of the lap, offset right)."""
    d = (line.bends[corner] - before) % line.length
    curvature = line.points[line.distances.index(line.bends[corner])][4]
    bend_side = 1 if curvature > 0 else -1  # +1: the bend turns right
    return d / line.length, -bend_side * toward_outside


def takeable(line, corner, before, toward_outside):
    """A pickup's place, checked: a small risk to go for. It stands on the outside of a bend or
    of the road just before one, where the car leaning into the bend does not run by itself; off
    the middle by more than a car and a pickup, so that the car on the centre line passes it by;
    and all of it on the road, clear of the kerbs, so that a car can always reach it."""
    if not -ON_THE_WAY <= before <= ON_THE_WAY:
        raise ValueError(f"a pickup {before} before corner {corner}'s bend is not near the bend")
    if toward_outside < PICKUP_REACH + CAR_HALF_WIDTH:
        raise ValueError(f"a pickup by corner {corner}, {toward_outside} toward the outside, is on the car's way")
    if toward_outside + PICKUP_REACH > ROAD_WIDTH / 2 - 0.2:
        raise ValueError(f"a pickup by corner {corner}, {toward_outside} off the middle, reaches the kerb")
    return near_bend(line, corner, before, toward_outside)


# ---- The run's screen: the score's plate, the start prompt, the result card ----

PLATE = [0.04, 0.06, 0.12]  # behind words over the scene: dark enough for 4.5:1 over lit roofs and snow
DIMMED = ["Play", "SpeedPlate", "SpeedDown", "SpeedUp", "SpeedLabel", "SpeedCaption", "OpenShop", "OpenMaps",
          "OpenSettings", "OpenBoard"]
CARD = (0, -125)  # the result card's centre from the screen's middle, reference pixels: under the notices
# The unlock notices stand in a band of their own between "New Highscore!" at the top and the card,
# so that one run's news never covers another's (centre heights from the screen's middle). Words
# grow with the window's height, the layout with its narrower side: at 4:3 a notice's backdrop is
# about 100 reference pixels high, and its
# one line about 1500 wide.
CAR_NOTICE_Y, MAP_NOTICE_Y, NOTICE_HEIGHT = 275, 170, 100


def hud_plate():
    """The translucent plate under the score and the record."""
    return [obj("ScorePlate", rect((0, 1), (200, -72), (372, 122)), picture(color=PLATE, alpha=0.78))]


def speed_plate():
    """The plate under the speed level's caption, number and buttons: the gold number and the
    caption read on it over snow and roofs alike."""
    return obj("SpeedPlate", rect((0.5, 0), (-252, 60), (440, 96)), picture(color=PLATE, alpha=0.82))


def run_screen():
    """The start prompt and the result card, both hidden until the HUD shows them."""
    cx, cy = CARD

    def line(name, y, font, color=None):
        return label(name, "", (0.5, 0.5), (cx, cy + y), (780, 64), font=font, color=color)

    return [
        label("StartPrompt", "Space or Play to drive", (0.5, 0), (0, 165), (640, 64), font=26, color=GOLD, shown=False,
              extra=[picture(color=PLATE, alpha=0.78)]),
        obj("ResultCard", rect((0.5, 0.5), CARD, (860, 470)), picture(color=PLATE, alpha=0.86), shown=False, children=[
            line("CardScore", 170, 40, GOLD), line("CardRecord", 112, 28, GOLD), line("CardBest", 58, 22),
            line("CardCollected", 8, 22, [0.85, 0.9, 1]), line("CardUnlock", -50, 21, [0.85, 0.9, 1]),
            line("CardBoard", -103, 22, GOLD), line("CardAgain", -160, 26)]),
    ]


def hud(track):
    """The object "Hud": the run's screen state and the card after each run."""
    canvas = "Canvas/"
    card = canvas + "ResultCard/"
    return obj("Hud", comp(kind(track, "runHud"), menuControls=[canvas + n for n in DIMMED], startPrompt=canvas + "StartPrompt",
                           resultCard=canvas + "ResultCard", scoreLabel=canvas + "ScoreLabel"),
               comp(kind(track, "resultCard"), card=canvas + "ResultCard", scoreText=card + "CardScore",
                    recordText=card + "CardRecord", bestText=card + "CardBest", collectedText=card + "CardCollected",
                    unlockText=card + "CardUnlock", againText=card + "CardAgain", boardText=card + "CardBoard",
                    trackName="the " + track["title"].removeprefix("The "), carNames=[n for _, n in track["cars"]],
                    nextTrackHint="Unlock every Countryside car to open the City" if not track["twin"] else None))


def scene(track, scenery):
    line = CentreLine(track["corners"], track["radii"])
    for i, r in enumerate(track["radii"]):
        if r < MIN_BEND_RADIUS:
            raise ValueError(f"{track['title']}: corner {i}'s radius {r} is tighter than the cars can take ({MIN_BEND_RADIUS})")
    cx, h, cz = fit_camera(line)
    suffix = track["twin"]
    objects = [
        obj("Physics", comp("PhysicsLayers", meets=["car road", "car obstacle", "carSensor pickup"])),
        obj("Atmosphere", comp("Fog", color=track["fog"], start=h * 1.1, end=h * 3.2)),
        # Two lighting rigs: the settings show one. High: a moonlit evening with shadows; low: flatter.
        obj("ValoHigh", comp("Light", color=[0.72, 0.78, 1.0], intensity=0.75, ambient=[0.36, 0.4, 0.55]),
            rotation=[55, -35, 0]),
        obj("ValoLow", comp("Light", color=[0.75, 0.8, 1.0], intensity=0.6, ambient=[0.45, 0.49, 0.62]),
            rotation=[60, -35, 0], shown=False),
        obj("LUMORA", comp("shake", shakeAmount=SHAKE_AMOUNT, shakeDelay=0.05), position=[cx, h, cz], rotation=[PITCH, 0, 0],
            children=[
                obj("CameraHigh", comp("Camera", fieldOfView=FOV, background=track["sky"], farClip=h * 4)),
                obj("CameraLow", comp("Camera", fieldOfView=FOV, background=track["sky"], farClip=h * 4), shown=False)]),
    ]
    if suffix:
        objects.append(obj("Scene2"))
    objects.append(obj("rata(Clone)",
                       comp("Road", corners=[[x, 0, z] for x, z in track["corners"]], radii=track["radii"], width=ROAD_WIDTH,
                            verge="rata(Clone)/Verge", surfaceColor=track["surface"], bankWidth=BANK),
                       comp("MeshCollider", layer="road"),
                       children=[obj("Verge", comp("MeshCollider", layer="obstacle"))]))
    objects.append(obj("Ground", model("box", color=track["ground"]), position=[cx, -0.05, (line.bounds()[2] + line.bounds()[3]) / 2],
                       scale=[400, 0.1, 400]))
    corner, before = track["start"]
    (sx, sz), heading = line.beside(line.bends[corner] - before, 0)
    objects.append(obj("SpawnPoint", position=[sx, 0, sz], rotation=[0, yaw_of(heading), 0]))

    def spot(name, share, offset, face_across=False):
        (x, z), hd = line.beside(share * line.length, offset)
        yaw = yaw_of(hd)
        if face_across:  # turn to look across the road, toward its middle
            yaw += -90 if offset > 0 else 90
        return obj(name, position=[x, 0, z], rotation=[0, yaw, 0])

    spawns = [spot(f"Snowman{i + 1}", *takeable(line, *p)) for i, p in enumerate(track["snowmen"])]
    spawns += [spot(f"Present{i + 1}", *takeable(line, *p)) for i, p in enumerate(track["presents"])]
    spawns += [spot(f"Elf{i + 1}", *near_bend(line, *p), face_across=True) for i, p in enumerate(track["elves"])]
    objects.append(obj("Roadside", children=spawns))
    k = track["key"]
    objects.append(obj("Snowmen", comp("SnowmanSpawner", UkkoPrefab=f"{k}_snowman", SpawnPoint1="Roadside/Snowman1",
                                       SpawnPoint2="Roadside/Snowman2", SpawnPoint3="Roadside/Snowman3")))
    if track["presents"]:
        objects.append(obj("Presents", comp("PresentSpawner", lahjaPrefab=f"{k}_present_a", lahjaPrefab2=f"{k}_present_b",
                                            SpawnPoint1="Roadside/Present1", SpawnPoint2="Roadside/Present2")))
    if track["elves"]:
        objects.append(obj("Elves", comp("tonttuSpawner", tonttuPrefab=f"{k}_elf", SpawnPoint1="Roadside/Elf1",
                                         SpawnPoint2="Roadside/Elf2")))

    settings = kind(track, "SettingsMenu")
    prefabs = {f"auto{n}Prefab": f"{k}_car{i + 1}" for i, n in enumerate(track["prefab_numbers"])}
    objects += [
        obj("SpeedNumber", comp(kind(track, "SpeedSettings"), vaikeustasoTeksti="Canvas/SpeedLabel", buttonSound="Sounds/Click",
                                buttonSound2="Sounds/Start", touchControls="Canvas/Arrows",
                                menuScreens=["Canvas/ShopScreen", "Canvas/MapScreen", "Canvas/SettingsScreen"])),
        obj("SettingsButton", comp(settings, audioMixer="Mixer",
                                   graffaTeksti="Canvas/SettingsScreen/GraphicSetting/GraffaLabel",
                                   musaTeksti="Canvas/SettingsScreen/MusicSettingsButton/MusaLabel",
                                   cameraLow="LUMORA/CameraLow",
                                   cameraHigh="LUMORA/CameraHigh", volumeSlider="Canvas/SettingsScreen/Slider",
                                   MusicSettingsButton="Canvas/SettingsScreen/MusicSettingsButton",
                                   ExitButton="Canvas/SettingsScreen/ExitButton", speedNumberi="SpeedNumber",
                                   valoHIGH="ValoHigh", valoLOW="ValoLow", settingsScreen="Canvas/SettingsScreen",
                                   playButton="Canvas/Play", resetDataMenu="Canvas/SettingsScreen/ResetMenu",
                                   resetText="Canvas/ResetText", CreditsText="Canvas/SettingsScreen/Credits",
                                   CreditsButton="Canvas/SettingsScreen/CreditsButton",
                                   VolumeSlider="Canvas/SettingsScreen/Slider",
                                   GraphicSetting="Canvas/SettingsScreen/GraphicSetting",
                                   SettingLogo="Canvas/SettingsScreen/SettingLogo", Savedata="Canvas/SettingsScreen/Savedata",
                                   SettingsBackButton="Canvas/SettingsScreen/SettingsBackButton",
                                   resolutionsText="Canvas/SettingsScreen/Resolutions", shopMenu="Shop",
                                   orvantoUrl=COMPOSER_URL, kelvioUrl=MAKER_URL,
                                   linkNote="Canvas/SettingsScreen/Credits/LinkNote",
                                   musicSlider="Canvas/SettingsScreen/Slider/MusicSlider",
                                   effectsSlider="Canvas/SettingsScreen/Slider/EffectsSlider")),
        obj("Score", comp(kind(track, "Score"), pisteTeksti="Canvas/ScoreLabel", ennatyspisteTeksti="Canvas/RecordLabel",
                          ennatyspisteOnnittelu="Canvas/Congrats")),
        obj("Notification", comp(kind(track, "unlockNotifScript"), Notification="Canvas/CarNotice",
                                 MapNotification="Canvas/MapNotice")),
        obj("Shop", comp(kind(track, "ShopMenu"), shopScreen="Canvas/ShopScreen", speedNumberi="SpeedNumber",
                         infoText="Canvas/ShopScreen/Info", lukot="Shop", CarSpawnKohta="CarSpawner",
                         randomText="Canvas/ShopScreen/Random"),
            comp(kind(track, "shopMarker"), marker="Canvas/ShopScreen/InUse",
                 carButtons=[f"Canvas/ShopScreen/Car{i}" for i in range(1, 7)]),
            comp(kind(track, "lukkoScript"), **{f"lukko{i}": f"Canvas/ShopScreen/Lock{i}" for i in range(2, 7)},
                 Shoppi="Canvas/ShopScreen")),
        obj("CarSpawner", comp(kind(track, "CarSpawner"), shopMenu="Shop", autoSpawnPoint="SpawnPoint", SpawnPosaus="CarSpawner",
                               **prefabs),
            comp("ParticleSystem", count=50, color=SNOW, speed=5, size=0.5, lifetime=1.0),
            position=[sx, 0.5, sz]),
        obj("MapMenu", comp(kind(track, "MapMenu"), mapShopScreen="Canvas/MapScreen", speedNumberi="SpeedNumber", selectedMap=0,
                            infoText="Canvas/MapScreen/Info", lukot="MapMenu"),
            comp(kind(track, "lukkoMapScript"), lukko="Canvas/MapScreen/Lock", MappiNappi="Canvas/MapScreen/Map2")),
        obj("MusicMasterMaster", comp("MusicMasterMaster", MusicMaster="mm_music", TransitionMaster="mm_transition",
                                      MusicMasterMasterLocation="MusicMasterMaster")),
        obj("Sounds", children=[obj("Click", comp("AudioSource", clip="click.wav")),
                                obj("Start", comp("AudioSource", clip="start.wav"))]),
        obj("Mixer", comp("AudioMixer", silenceDb=VOLUME_RANGE[0])),
        obj("Gift", comp(kind(track, "giftScript"), closedGift="Canvas/SettingsScreen/Credits/ClosedGift",
                         openedGift="Canvas/SettingsScreen/Credits/OpenedGift", notification="Canvas/GiftNotice")),
        obj("Scenery", children=scenery(track, line, (cx, h, cz))),
        hud(track),
        *play_your_way(),
        with_clicks(board_menu(track)),
        with_clicks(menus(track)),
    ]
    return {"objects": objects}


# ---- Scenery ----

def clear_of_road(line, x, z, radius):
    return line.clearance(x, z) > ROAD_WIDTH / 2 + BANK + radius


def on_screen(camera, x, z):
    """Whether a thing standing at (x, z) can show: a little past the sides and the far edge, and
    well past the near one, where tall things lean into view."""
    px, py = project(camera, (x, 0, z))
    return abs(px) < 1.1 and -1.5 < py < 1.1


def scatter(line, rng, count, area, radius, make, keep=None, camera=None):
    """Up to `count` things at random places in `area` (x0, x1, z0, z1), clear of the road and of
    each other, and where `camera` (if given) can see them."""
    placed, out = [], []
    tries = 0
    while len(out) < count and tries < count * 40:
        tries += 1
        x, z = rng.uniform(area[0], area[1]), rng.uniform(area[2], area[3])
        if not clear_of_road(line, x, z, radius) or any(math.dist((x, z), p[:2]) < radius + p[2] for p in placed):
            continue
        if (keep and not keep(x, z)) or (camera and not on_screen(camera, x, z)):
            continue
        placed.append((x, z, radius))
        out.append(make(len(out), x, z, rng))
    return out


# Half extents (x, z) of the scenery that must keep off the road, from the models.
FOOTPRINTS = {
    "scn_farmhouse": (4.5, 3.9), "scn_barn": (5.1, 4.4), "scn_pond": (6.7, 4.7), "scn_xmas_tree": (2, 2),
    "scn_building_a": (6.3, 5.3), "scn_building_b": (7.3, 6.4), "scn_building_c": (5.3, 5.2),
    "scn_building_d": (6.3, 5.0), "scn_shop": (5.3, 5.6), "scn_city_tree": (2.5, 2.5), "scn_plaza": (7, 7),
    "scn_fence": (2, 0.3), "scn_light_string": (5, 0.1), "scn_bench": (1.2, 0.6),
}


def thing(line, name, model_name, x, z, yaw=0, scale=1, glow=False):
    """A piece of scenery (and its glowing part); one whose footprint reaches the road is an error."""
    hx, hz = FOOTPRINTS.get(model_name, (0.5, 0.5))
    c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
    for u in (-1, -0.5, 0, 0.5, 1):
        for v in (-1, -0.5, 0, 0.5, 1):
            px, pz = u * hx * scale, v * hz * scale
            if not clear_of_road(line, x + px * c + pz * s, z - px * s + pz * c, 0.3):
                raise ValueError(f"{name} ({model_name} at {x}, {z}) reaches the road")
    parts = [obj(name, model(model_name), position=[x, 0, z], rotation=[0, yaw, 0], scale=[scale] * 3)]
    if glow:
        parts.append(obj(name + "Glow", model(model_name + "_glow", glow=1), position=[x, 0, z], rotation=[0, yaw, 0],
                         scale=[scale] * 3))
    return parts


def countryside(track, line, camera):
    rng = random.Random(1)
    x0, x1, z0, z1 = line.bounds(30)
    out = []
    out += thing(line, "Farmhouse", "scn_farmhouse", -6, 35, yaw=180, glow=True)
    out += thing(line, "Barn", "scn_barn", 16, 36, yaw=170)
    out += thing(line, "Farmhouse2", "scn_farmhouse", -49, 0, yaw=90, glow=True)
    # In the field the road runs round: the pond and the tree.
    out += thing(line, "ChristmasTree", "scn_xmas_tree", 7, 0, glow=True)
    out += thing(line, "Pond", "scn_pond", -5.5, 0, scale=0.8)
    # A fence along the bottom of the field, whole in the picture at every shape of window: at
    # z = -40 the bottom edge of a 16:9 picture cut it into a dotted line.
    if project(camera, (0, 0, FENCE_Z))[1] < -0.9:
        raise ValueError(f"the fence at z = {FENCE_Z} meets the bottom edge of a 16:9 picture")
    for i in range(14):
        out += thing(line, f"Fence{i}", "scn_fence", -50 + i * 4, FENCE_Z)
    taken = [(-6, 35, 8), (16, 36, 8), (-49, 0, 8), (7, 0, 5), (-5.5, 0, 7)]

    def free(x, z):
        return all(math.dist((x, z), (tx, tz)) > r + 2 for tx, tz, r in taken)

    def pine(i, x, z, r):
        return thing(line, f"Pine{i}", "scn_pine", x, z, yaw=r.uniform(0, 360), scale=r.uniform(0.8, 1.3))[0]

    # Tall pines stay off the camera's side (south), where they would hide the road.
    out += scatter(line, rng, 60, (x0, x1, z0, z1), 2.2, pine, keep=lambda x, z: free(x, z) and z > -28, camera=camera)
    out += scatter(line, rng, 14, (x0, x1, z0, z1), 2.5,
                   lambda i, x, z, r: thing(line, f"Drift{i}", "scn_snowdrift", x, z, yaw=r.uniform(0, 360))[0], keep=free,
                   camera=camera)
    out += scatter(line, rng, 6, (x0, x1, z0, z1), 1.5,
                   lambda i, x, z, r: thing(line, f"Bale{i}", "scn_haybale", x, z, yaw=r.uniform(0, 360))[0], keep=free,
                   camera=camera)
    return out


def city(track, line, camera):
    rng = random.Random(2)
    out = []
    # The square with its tree, in the courtyard the road turns round.
    out += thing(line, "Plaza", "scn_plaza", 0, 0, scale=0.7)
    out += thing(line, "CityTree", "scn_city_tree", 0, 0, glow=True)
    for i, (x, z, yaw) in enumerate([(-3.8, -3, 135), (3.8, -3, -135), (-3.8, 3, 45), (3.8, 3, -45)]):
        out += thing(line, f"Bench{i}", "scn_bench", x, z, yaw=yaw)
    # Blocks of buildings round the outside of the loop, fronts toward the road.
    # Nothing tall stands on the camera's side (south) or inside the loop where it would hide the road.
    blocks = [("scn_building_c", 42, -12, -90), ("scn_shop", 42, 2, -90), ("scn_building_a", 42, 16, -90),
              ("scn_building_b", -43, -10, 90), ("scn_building_d", -42, 4, 90), ("scn_building_c", -42, 18, 90),
              ("scn_shop", -1, 37, 180), ("scn_building_a", -16, 37, 180), ("scn_building_d", -31, 37, 180),
              ("scn_building_b", 15, 38, 180), ("scn_building_c", 30, 37, 180), ("scn_building_a", 45, 39, 180),
              ("scn_building_b", -46, 40, 180)]
    for i, (m, x, z, yaw) in enumerate(blocks):
        out += thing(line, f"Building{i}", m, x, z, yaw=yaw, glow=True)
    # Street lamps and strings of lights beside the road.
    lamps = []
    d = 6.0
    while d < line.length:
        for side in (-1, 1):
            (x, z), hd = line.beside(d, side * (ROAD_WIDTH / 2 + BANK + 1.2))
            if clear_of_road(line, x, z, 0.5):
                lamps.append((x, z, yaw_of(hd) + (90 if side > 0 else -90)))
        d += 16
    for i, (x, z, yaw) in enumerate(lamps):
        out += thing(line, f"Lamp{i}", "scn_street_lamp", x, z, yaw=yaw, glow=True)
    for i, x in enumerate((-32, -16, 0, 16, 32)):
        out += thing(line, f"Lights{i}", "scn_light_string", x, -30, glow=True)
    # The south side: a little park along the road, low enough to see over.
    out += scatter(line, rng, 16, (-50, 50, -44, -31), 1.5,
                   lambda i, x, z, r: thing(line, f"ParkTree{i}", "scn_planter", x, z, scale=r.uniform(1.0, 1.6))[0],
                   camera=camera)
    for i, x in enumerate((-40, -24, -8, 8, 24, 40)):
        out += thing(line, f"ParkBench{i}", "scn_bench", x, -33, yaw=0)
    out += scatter(line, rng, 6, (-17, 17, -6, 6), 1.0,
                   lambda i, x, z, r: thing(line, f"Planter{i}", "scn_planter", x, z)[0],
                   keep=lambda x, z: abs(x) > 7.5 or abs(z) > 6.5)
    return out


SCENERY = {"country": countryside, "city": city}


# ---- Track pictures: the road drawn as a signboard, for the track menu ----

def track_picture(track):
    line = CentreLine(track["corners"], track["radii"], step_degrees=15)
    x0, x1, z0, z1 = line.bounds(8)
    scale = 2.0 / max(x1 - x0, z1 - z0)
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    board = [{"shape": "box", "size": [round((x1 - x0) * scale, 3), round((z1 - z0) * scale, 3), 0.06],
              "position": [0, 0, -0.04], "color": track["ground"]}]
    n = len(line.points)
    for i in range(n):
        ax, az = line.points[i][:2]
        bx, bz = line.points[(i + 1) % n][:2]
        length = math.dist((ax, az), (bx, bz)) * scale
        if length < 1e-4:
            continue
        angle = math.degrees(math.atan2(bz - az, bx - ax))
        # Drawn narrower than it is, so that the loop's shape reads on the small board.
        road = 0.5 * ROAD_WIDTH * scale
        board.append({"shape": "box", "size": [round(length + road * 0.9, 3), round(road, 3), 0.04],
                      "position": [round(((ax + bx) / 2 - cx) * scale, 3), round(((az + bz) / 2 - cz) * scale, 3), 0],
                      "rotation": [0, 0, round(angle, 2)], "color": track["surface"]})
    return {"parts": board}


# ---- Output ----

def dump(data):
    return (json.dumps(data, indent=1, ensure_ascii=False) + "\n").encode()


def main():
    args = arguments(__doc__)
    stale = []
    files = {GENERATED / "templates" / f"{name}.json": t for name, t in shared_templates().items()}
    for track in TRACKS:
        files[GENERATED / "scenes" / f"{track['scene']}.json"] = scene(track, SCENERY[track["key"]])
        for name, t in templates(track).items():
            files[GENERATED / "templates" / f"{name}.json"] = t
        files[GENERATED / "models" / f"map_{track['key']}.json"] = track_picture(track)
    for path, data in files.items():
        emit(path, dump(data), args.check, stale)
    return finish("make_scenes", stale)


if __name__ == "__main__":
    sys.exit(main())
