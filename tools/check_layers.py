#!/usr/bin/env python3
"""Checks that every folder under src/ includes only what its README.md says it may use.

Each folder holding sources has a README.md with a paragraph that starts "May use:" and lists,
separated by commas, what the folder's files may include besides their own folder, the C++
standard library and the system's C headers:

    May use: engine, game/Track.h, progress/Score.h, nlohmann-json.

An entry is a folder or header under src/ (a folder covers everything below it) or the name of
an outside library in LIBRARIES below; "May use: nothing." lists none. Two rules hold whatever a
README says: the engine (src/engine) never includes the game or the program, and the game's
folders never include the window (src/backend) or the libraries only the window and the
physics back end use, and never include each other both ways: where the game's rules make one
folder read another, the reading side includes the other, so that the folders stay in layers.

    tools/check_layers.py [SRC]

Prints one line per fault and exits 1 when there is any; SRC defaults to this checkout's src/.
"""

import pathlib
import re
import sys

# Outside libraries, by the name READMEs give them, and how their headers are spelled.
LIBRARIES = {
    "Bullet": re.compile(r"(btBulletCollisionCommon\.h|btBulletDynamicsCommon\.h|Bullet\w*/.*|LinearMath/.*)$"),
    "SDL2": re.compile(r"(SDL2/)?SDL(?!_mixer)(_\w+)?\.h$"),
    "SDL2_mixer": re.compile(r"(SDL2/)?SDL_mixer\.h$"),
    "epoxy": re.compile(r"epoxy/.*"),
    "ImGui": re.compile(r"(imgui\w*\.h|backends/imgui_\w+\.h)$"),
    "stb": re.compile(r"stb_\w+\.h$"),
    "fontconfig": re.compile(r"fontconfig/\w+\.h$"),
    "X11": re.compile(r"X11/\w+\.h$"),
    "FluidSynth": re.compile(r"fluidsynth\.h$"),
    "SQLite": re.compile(r"sqlite3\.h$"),
    "nlohmann-json": re.compile(r"nlohmann/.*"),
    "httplib": re.compile(r"httplib\.h$"),
    "libpq": re.compile(r"libpq-fe\.h$"),
    "OpenSSL": re.compile(r"openssl/.*"),
    "gettext": re.compile(r"libintl\.h$"),
}
# The system's C and POSIX headers, open to every folder like the standard library.
SYSTEM = re.compile(r"(sys|linux)/\w+\.h$|(cerrno|dlfcn|errno|fcntl|malloc|poll|pwd|signal|spawn|stdlib|time|unistd)\.h$")

ENGINE = "engine"
WINDOW = "backend"
PROGRAM = "program"
# What the game's folders never include, whatever their README says.
WINDOW_ONLY_LIBRARIES = ("Bullet", "SDL2", "SDL2_mixer", "epoxy", "ImGui", "fontconfig", "FluidSynth", "X11")

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp")


def within(path, folder):
    return path == folder or path.startswith(folder + "/")


def library_of(header):
    return next((name for name, pattern in LIBRARIES.items() if pattern.fullmatch(header)), None)


def may_use(readme):
    """The entries of a README's "May use:" paragraph, or None when it has none."""
    for paragraph in re.split(r"\n\s*\n", readme):
        lines = [line.strip() for line in paragraph.strip().splitlines()]
        text = " ".join(lines)
        if text.startswith("May use:"):
            entries = text[len("May use:"):].strip().rstrip(".")
            if entries == "nothing":
                return []
            return [entry.strip() for entry in entries.split(",") if entry.strip()]
    return None


class Checker:
    def __init__(self, src):
        self.src = src
        self.faults = []
        self.game_includes = {}  # (folder, included folder) -> the first include, for the game's folders

    def fault(self, where, message):
        self.faults.append(f"{where}: {message}")

    def allowed_entries(self, folder):
        """What `folder`'s README lets it use: a list of src paths and a set of library names."""
        readme_path = self.src / folder / "README.md"
        where = f"src/{folder}/README.md"
        if not readme_path.is_file():
            self.fault(f"src/{folder}", "no README.md saying what the folder may use")
            return [], set()
        entries = may_use(readme_path.read_text(encoding="utf-8"))
        if entries is None:
            self.fault(where, 'no "May use:" paragraph')
            return [], set()
        paths, libraries = [], set()
        for entry in entries:
            if entry in LIBRARIES:
                libraries.add(entry)
            elif (self.src / entry).exists():
                paths.append(entry)
            else:
                self.fault(where, f"'{entry}' is neither a path under src/ nor a library this tool knows")
        return paths, libraries

    def check_include(self, where, folder, header, paths, libraries):
        """One include of a file in `folder`; `where` names the file and line."""
        # The window is the engine's back end: like the engine, it never includes the game.
        is_engine = within(folder, ENGINE) or within(folder, WINDOW)
        is_game = not is_engine and not within(folder, PROGRAM)
        if (self.src / header).is_file():
            target = str(pathlib.PurePosixPath(header).parent)
            if is_engine and not (within(target, ENGINE) or within(target, WINDOW)):
                self.fault(where, f"the engine includes {header}, outside src/{ENGINE}")
            elif is_game and within(target, WINDOW):
                self.fault(where, f"game code includes the window's {header}")
            elif target != folder and not any(within(header, entry) for entry in paths):
                self.fault(where, f"{header} is not in its folder's README \"May use:\" list")
            if is_game and target != folder and not within(target, ENGINE):
                self.game_includes.setdefault((folder, target), f"{where} includes {header}")
            return
        library = library_of(header)
        if library is None:
            if ("/" not in header and "." not in header) or SYSTEM.fullmatch(header):
                return  # the standard library and the system's headers
            self.fault(where, f"{header} is neither under src/ nor in a library this tool knows")
        elif is_game and library in WINDOW_ONLY_LIBRARIES:
            self.fault(where, f"game code includes {header} ({library})")
        elif library not in libraries:
            self.fault(where, f"{header} ({library}) is not in its folder's README \"May use:\" list")

    def run(self):
        folders = sorted({str(p.parent.relative_to(self.src)) for p in self.src.rglob("*")
                          if p.suffix in SOURCE_SUFFIXES and p.parent != self.src})
        for folder in folders:
            paths, libraries = self.allowed_entries(folder)
            for source in sorted((self.src / folder).iterdir()):
                if source.suffix not in SOURCE_SUFFIXES:
                    continue
                text = source.read_text(encoding="utf-8")
                for match in INCLUDE.finditer(text):
                    line = text.count("\n", 0, match.start()) + 1
                    where = f"src/{folder}/{source.name}:{line}"
                    self.check_include(where, folder, match.group(2), paths, libraries)
        self.check_cycles()
        return self.faults

    def check_cycles(self):
        """One fault for each ring of game folders that include one another, naming an include of each step."""
        uses = {}
        for folder, target in self.game_includes:
            uses.setdefault(folder, set()).add(target)
        for ring in rings(uses):
            steps = [self.game_includes[(a, b)] for a, b in zip(ring, ring[1:] + ring[:1])]
            self.fault(f"src/{ring[0]}", "folders include each other in a ring: " + "; ".join(steps))


def rings(uses):
    """The strongly connected groups of two or more folders in `uses` (folder -> folders it
    includes), each as one cycle through the group, starting at its first folder by name."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(folder):
        index[folder] = low[folder] = len(index)
        stack.append(folder)
        on_stack.add(folder)
        for target in sorted(uses.get(folder, ())):
            if target not in index:
                visit(target)
                low[folder] = min(low[folder], low[target])
            elif target in on_stack:
                low[folder] = min(low[folder], index[target])
        if low[folder] == index[folder]:
            group = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.add(member)
                if member == folder:
                    break
            if len(group) > 1:
                groups.append(group)

    for folder in sorted(uses):
        if folder not in index:
            visit(folder)
    return [cycle_through(group, uses) for group in sorted(groups, key=min)]


def cycle_through(group, uses):
    """A shortest way from the group's first folder back to itself, inside the group."""
    start = min(group)
    paths = {start: [start]}
    frontier = [start]
    while frontier:
        following = []
        for folder in frontier:
            for target in sorted(uses.get(folder, set()) & group):
                if target == start:
                    return paths[folder]
                if target not in paths:
                    paths[target] = paths[folder] + [target]
                    following.append(target)
        frontier = following
    return [start]


def main(argv):
    src = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src"
    faults = Checker(src).run()
    for fault in faults:
        print(f"check_layers: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
