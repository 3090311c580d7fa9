#!/usr/bin/env python3
"""The layering check on a tiny source tree: it passes as written, and each row of FAULTS breaks
one rule and must be reported."""

import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import check_layers  # noqa: E402

# A clean tree: an engine folder, the window, two game folders and the program.
TREE = {
    "engine/scene/README.md": "# scene\n\nMay use: nlohmann-json.\n",
    "engine/scene/World.h": "#include <vector>\n#include <nlohmann/json.hpp>\n",
    "engine/store/README.md": "May use: SQLite.\n",
    "engine/store/Store.cpp": "#include <sqlite3.h>\n#include <sys/stat.h>\n#include <unistd.h>\n",
    "backend/README.md": "May use: engine/scene,\nSDL2, epoxy.\n",
    "backend/Window.cpp": '#include <SDL.h>\n#include <epoxy/gl.h>\n#include "engine/scene/World.h"\n',
    "core/README.md": "May use: engine.\n",
    "core/Track.h": '#include "engine/scene/World.h"\n',
    "track/README.md": "Text first.\n\nMay use: engine, core/Track.h.\n",
    "track/crash.cpp": '#include "core/Track.h"\n#include "engine/store/Store.cpp"\n',
    "program/README.md": "May use: engine, backend, core, epoxy.\n",
    "program/Windowed.cpp": '#include "backend/Window.cpp"\n#include <epoxy/gl.h>\n',
}

# The layering rules hold even when a README lists what they forbid.
GAME_LISTS_ALL = {"core/README.md": "May use: engine, Bullet, SDL2, SDL2_mixer, epoxy, ImGui.\n"}
ENGINE_LISTS_ALL = {"engine/scene/README.md": "May use: core, program, nlohmann-json.\n"}

# (files changed, and to what; what the report must say)
FAULTS = [
    ({**ENGINE_LISTS_ALL, "engine/scene/World.h": '#include "core/Track.h"\n'}, "the engine includes core/Track.h"),
    ({**ENGINE_LISTS_ALL, "engine/scene/World.h": '#include "program/Windowed.cpp"\n'}, "the engine includes program/"),
    ({**GAME_LISTS_ALL, "core/Track.h": '#include "backend/Window.cpp"\n'}, "game code includes the window's"),
    ({**GAME_LISTS_ALL, "core/Track.h": "#include <SDL2/SDL.h>\n"}, "game code includes SDL2/SDL.h (SDL2)"),
    ({**GAME_LISTS_ALL, "core/Track.h": "#include <SDL_mixer.h>\n"}, "game code includes SDL_mixer.h (SDL2_mixer)"),
    ({**GAME_LISTS_ALL, "core/Track.h": "#include <btBulletCollisionCommon.h>\n"}, "game code includes btBullet"),
    ({**GAME_LISTS_ALL, "core/Track.h": "#include <epoxy/gl.h>\n"}, "game code includes epoxy/gl.h"),
    ({**GAME_LISTS_ALL, "core/Track.h": '#include "imgui.h"\n'}, "game code includes imgui.h"),
    ({"core/README.md": "May use: engine/store.\n"}, "engine/scene/World.h is not in its folder's README"),
    ({"engine/store/README.md": "May use: nothing.\n"}, "sqlite3.h (SQLite) is not in its folder's README"),
    ({"track/crash.cpp": '#include "core/Other.h"\n'}, "core/Other.h is neither under src/"),
    ({"core/Track.h": "#include <png.h>\n"}, "png.h is neither under src/ nor in a library"),
    ({"track/README.md": "Components only, on src/engine.\n"}, 'no "May use:" paragraph'),
    ({"track/README.md": "May use: engine, core/Trak.h.\n"}, "'core/Trak.h' is neither a path"),
    # Both ways between two game folders, each allowed by its README: a ring, whatever they list.
    ({"core/README.md": "May use: engine, track.\n", "core/Track.h": '#include "track/crash.cpp"\n'},
     "folders include each other in a ring: src/core/Track.h:1 includes track/crash.cpp; "
     "src/track/crash.cpp:1 includes core/Track.h"),
]


def write_tree(root, changes=None):
    for name, text in {**TREE, **(changes or {})}.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


class CheckLayersTest(unittest.TestCase):
    def faults(self, changes=None):
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            write_tree(root, changes)
            return check_layers.Checker(root).run()

    def test_clean_tree_passes(self):
        self.assertEqual(self.faults(), [])

    def test_each_broken_rule_is_reported(self):
        for changes, expected in FAULTS:
            with self.subTest(changes=changes):
                faults = self.faults(changes)
                self.assertTrue(any(expected in fault for fault in faults), faults)

    def test_a_folder_without_readme_is_reported(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            write_tree(root)
            (root / "core/README.md").unlink()
            self.assertIn("src/core: no README.md saying what the folder may use", check_layers.Checker(root).run())

    def test_fault_names_file_and_line(self):
        faults = self.faults({"core/Track.h": '#include <vector>\n\n#include "backend/Window.cpp"\n'})
        self.assertEqual(faults, ["src/core/Track.h:3: game code includes the window's backend/Window.cpp"])


if __name__ == "__main__":
    unittest.main()
