"""Writing or checking the files a tool generates: shared by make_music.py and make_sounds.py."""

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
