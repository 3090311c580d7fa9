#!/usr/bin/env python3
"""Writes po/lumora.pot, the template of every text the game and its desktop files show.

Four sources, in this order:
- the C++ under src/: xgettext, on the keywords of src/engine/text/Translate.h (tr, trc, trn,
  trMark, trcMark), with the `// TRANSLATORS:` comments above them;
- the scenes and templates under assets/: each Text's `text`, and the components' fields that
  hold words (a track's or a car's name), with the object each stands on and a note where the
  English alone could be read two ways;
- the launcher entry's Name, GenericName and Comment (packaging/*.desktop);
- the AppStream metainfo (packaging/*.metainfo.xml.in), through the metainfo ITS rules.

`--check` writes nothing and fails when po/lumora.pot differs from what this tool makes (the
tests run it), so the template never lags behind the texts.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
POT = ROOT / "po" / "lumora.pot"

KEYWORDS = ["tr", "trc:1c,2", "trn:1,2", "trMark", "trcMark:1c,2"]

HEADER = r'''# The texts of Lumora, for translators.
# This file is made by tools/make_pot.py; po/README.md tells how to add a language.
#
#, fuzzy
msgid ""
msgstr ""
"Project-Id-Version: lumora\n"
"Report-Msgid-Bugs-To: \n"
"Language: \n"
"MIME-Version: 1.0\n"
"Content-Type: text/plain; charset=UTF-8\n"
"Content-Transfer-Encoding: 8bit\n"
"Plural-Forms: nplurals=INTEGER; plural=EXPRESSION;\n"
'''

# Fields besides Text's `text` that hold words the screen shows, by component type (a track-2
# twin's type is its name with a 2).
WORD_FIELDS = {
    "Text": ["text"],
    "resultCard": ["trackName", "carNames", "nextTrackHint"],
    "boardScreen": ["trackName"],
}

def untranslated(text):
    """Words left as they are in every language: the game's own tune, the screen sizes."""
    return text == "LUMORA" or re.fullmatch(r"\d+ x \d+", text) is not None

# What a scene text is, where its English alone could be read two ways.
NOTES = {
    "Play": "The button that starts a run.",
    "Cars": "The main screen's button that opens the shop of cars.",
    "Tracks": "The main screen's button that opens the menu of tracks.",
    "Board": "The online board, a list of the best runs: the button that opens it, and the label "
             "of the board's web address in the settings.",
    "Speed": "The caption over the speed level, a number from 1 to 4.",
    "Back": "A button: back to the screen before.",
    "Close": "A button: closes this screen.",
    "No": "The answer to \"Erase all progress? This cannot be undone.\"",
    "Name": "The label of the field for the player's name on the online board.",
    "Go!": "A button: drive the chosen track.",
    "In use": "The mark on the car now chosen in the shop.",
    "Select one!": "The hint of the shop and the track menu before a car or track is pressed.",
    "Graphics": "A settings button: the graphics quality, high or low.",
    "Music": "A settings button that picks the music, and the label of the music's volume.",
    "Volume": "The label of the main volume.",
    "Effects": "The label of the sound effects' volume.",
    "Start": "The action that starts a run, in the list of controls.",
    "Pause": "The button that pauses a run, and that action in the list of controls.",
    "Keyboard": "The heading of the keys' columns in the list of controls.",
    "Controller": "The heading of the game controller's column in the list of controls.",
    "Defaults": "A button: every key and button back to the one it had first.",
    "This week": "The heading of the board's list of this week's best runs.",
    "All time": "The heading of the board's list of the best runs ever.",
    "Race this run": "A button beside a run on the board: race it as a see-through ghost car.",
    "Countryside": "The first track's name, on its button in the track menu.",
    "The City": "The second track's name, on its button in the track menu.",
    "the Countryside": "The first track, in a sentence: \"Best at speed 2 on the Countryside\".",
    "the City": "The second track, in a sentence: \"Best at speed 2 on the City\".",
    "The Countryside": "The first track, as the board screen's title names it.",
    "Highscore   0": "Shown until the game writes the best score there; keep the wide gap.",
    "Score 0": "Shown until the game writes the run's points there.",
    "About Franz Xaver Gruber": "A link to a page on the composer of Silent Night.",
    "Ghost car on": "A settings switch: the see-through car that drives your best run.",
}


def xgettext(args, sources):
    # Files without line numbers: the template changes only when a text does.
    out = subprocess.run(["xgettext", "--omit-header", "--from-code=UTF-8", "--add-location=file", "-o", "-", *args,
                          *sources],
                         cwd=ROOT, check=True, capture_output=True, text=True).stdout
    return out


def cpp_part():
    sources = sorted(str(p.relative_to(ROOT)) for p in (ROOT / "src").rglob("*") if p.suffix in (".cpp", ".h"))
    keywords = [f"--keyword={k}" for k in KEYWORDS]
    return xgettext(["--language=C++", "-k", *keywords, "--add-comments=TRANSLATORS:"], sources)


def po_string(text):
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t")
    lines = escaped.split("\n")
    parts = [line + "\\n" for line in lines[:-1]] + ([lines[-1]] if lines[-1] else [])
    if len(parts) == 1:
        return f'"{parts[0]}"'
    return '""\n' + "\n".join(f'"{p}"' for p in parts)


def scene_texts():
    """(text, file, object path) of every word-bearing field, in file order."""
    found = []

    def walk(node, file, path):
        name = node.get("name", "")
        here = f"{path}/{name}" if path else name
        for c in node.get("components", []):
            kind = re.sub(r"2$", "", c.get("type", ""))
            for field in WORD_FIELDS.get(kind, []):
                values = c.get(field)
                for v in values if isinstance(values, list) else [values]:
                    if isinstance(v, str) and re.search(r"[^\W\d_]", v) and not untranslated(v):
                        found.append((v, file, here))
        for child in node.get("children", []):
            walk(child, file, here)

    folders = ["assets/scenes", "assets/templates", "assets/generated/scenes", "assets/generated/templates"]
    for folder in folders:
        for f in sorted((ROOT / folder).glob("*.json")):
            data = json.loads(f.read_text(encoding="utf-8"))
            rel = str(f.relative_to(ROOT))
            for node in data if isinstance(data, list) else data.get("objects", [data]):
                walk(node, rel, "")
    return found


def scene_part():
    entries = {}
    for text, file, where in scene_texts():
        e = entries.setdefault(text, {"files": [], "places": []})
        if file not in e["files"]:
            e["files"].append(file)
        if where not in e["places"]:
            e["places"].append(where)
    out = []
    for text, e in entries.items():
        lines = []
        if text in NOTES:
            lines.append(f"#. {NOTES[text]}")
        places = e["places"][:3] + (["..."] if len(e["places"]) > 3 else [])
        lines.append("#. On: " + ", ".join(places))
        lines.append("#: " + " ".join(e["files"]))
        lines.append(f"msgid {po_string(text)}")
        lines.append('msgstr ""')
        out.append("\n".join(lines))
    return "\n\n".join(out) + "\n"


def desktop_part():
    return xgettext(["--language=Desktop", "-k", "--keyword=Name", "--keyword=GenericName", "--keyword=Comment"],
                    ["packaging/org.lumora.Lumora.desktop"])


def metainfo_part():
    with tempfile.TemporaryDirectory() as tmp:
        # xgettext picks the ITS rules by the file's name: the template's .in hides it.
        copy = Path(tmp) / "org.lumora.Lumora.metainfo.xml"
        copy.write_text((ROOT / "packaging/org.lumora.Lumora.metainfo.xml.in").read_text(encoding="utf-8"),
                        encoding="utf-8")
        out = xgettext([], [str(copy)])
        return out.replace(str(copy), "packaging/org.lumora.Lumora.metainfo.xml.in")


def make():
    with tempfile.TemporaryDirectory() as tmp:
        parts = []
        for i, text in enumerate([cpp_part(), scene_part(), desktop_part(), metainfo_part()]):
            p = Path(tmp) / f"{i}.pot"
            p.write_text(HEADER + "\n" + text, encoding="utf-8")
            parts.append(str(p))
        merged = subprocess.run(["msgcat", "--use-first", "-o", "-", *parts], check=True, capture_output=True,
                                text=True).stdout
    # msgcat keeps the first header; its body follows unchanged.
    return merged


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="fail when po/lumora.pot is not what this tool makes")
    args = ap.parse_args()
    text = make()
    if args.check:
        if not POT.exists() or POT.read_text(encoding="utf-8") != text:
            print("po/lumora.pot is not up to date: run tools/make_pot.py", file=sys.stderr)
            return 1
        return 0
    POT.parent.mkdir(exist_ok=True)
    POT.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
