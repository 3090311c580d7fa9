"""Writing or checking the files a tool generates, and the command line they share: used by
make_music.py, make_sounds.py and make_scenes.py."""

import argparse
import pathlib
import sys


def emit(target, data, check, stale):
    """Writes `data` to `target`, or with `check` notes its name in `stale` when the file differs.
    Returns True when the file was written."""
    if check:
        if not target.exists() or target.read_bytes() != data:
            stale.append(target.name)
        return False
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(data)
    return True


def finish(tool, stale):
    """The tool's exit status: 1, with the stale names on stderr, when a check found any."""
    if stale:
        print(f"{tool}: out of date: " + ", ".join(stale) + f" (run tools/{tool}.py)", file=sys.stderr)
        return 1
    return 0


def arguments(doc, out=None):
    """The command line every asset tool takes: --check, and --out when the tool writes one folder."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare with the committed files, write nothing")
    if out is not None:
        parser.add_argument("--out", type=pathlib.Path, default=out)
    return parser.parse_args()
