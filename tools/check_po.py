#!/usr/bin/env python3
"""Checks the catalogs in po/ against their template, po/lumora.pot.

- po/LINGUAS lists exactly the languages that have a catalog (po/CODE.po);
- each catalog compiles (msgfmt --check), names its language and its plural forms;
- it translates every text of the template: none missing, empty or fuzzy, and none it holds
  that the template has dropped (msgmerge brings it up to date);
- each translation keeps the {names} of its English, neither losing nor adding one.

Exit status 1 with one line per fault, naming the catalog and the text.
"""

import ast
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PO = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "po"  # another folder, for trying the checks


def entries(path):
    """The active entries of a PO file, each a dict: ctx, id, plural, strs (by index), fuzzy.
    Entries stand apart by blank lines, as gettext's tools write them."""
    out = []
    for block in re.split(r"\n\s*\n", path.read_text(encoding="utf-8")):
        lines = [line.strip() for line in block.strip().splitlines()]
        if not lines or all(line.startswith("#") for line in lines):
            continue  # obsolete (#~) or comments alone
        e = {"ctx": None, "id": None, "plural": None, "strs": {}, "fuzzy": False}
        field = None
        for line in lines:
            if line.startswith("#"):
                e["fuzzy"] |= line.startswith("#,") and "fuzzy" in line
                continue
            m = re.match(r'(msgctxt|msgid_plural|msgid|msgstr(?:\[(\d+)\])?)\s+(".*")$', line)
            if m:
                key, value = m.group(1), ast.literal_eval(m.group(3))
                field = ("strs", int(m.group(2) or 0)) if key.startswith("msgstr") else (
                    {"msgctxt": "ctx", "msgid": "id", "msgid_plural": "plural"}[key], None)
            elif line.startswith('"') and field:
                value = ast.literal_eval(line)
                if field[0] == "strs":
                    e["strs"][field[1]] += value
                else:
                    e[field[0]] += value
                continue
            else:
                continue
            if field[0] == "strs":
                e["strs"][field[1]] = value
            else:
                e[field[0]] = value
        if e["id"] is not None:
            out.append(e)
    return out


def names(text):
    return set(re.findall(r"\{(\w+)\}", text))


def check_catalog(lang, template, faults):
    path = PO / f"{lang}.po"
    result = subprocess.run(["msgfmt", "--check", "-o", "/dev/null", str(path)], capture_output=True, text=True)
    if result.returncode != 0:
        faults.append(f"{path.name}: msgfmt --check fails: {result.stderr.strip()}")
    catalog = entries(path)
    header = next((e for e in catalog if e["id"] == "" and e["ctx"] is None), None)
    head = header["strs"].get(0, "") if header else ""
    if not re.search(rf"^Language: {re.escape(lang)}\b", head, re.M):
        faults.append(f"{path.name}: its header does not say \"Language: {lang}\"")
    if "Plural-Forms: nplurals=" not in head or "INTEGER" in head:
        faults.append(f"{path.name}: its header gives no Plural-Forms")
    by_key = {(e["ctx"], e["id"]): e for e in catalog if e["id"] != ""}
    wanted = {(e["ctx"], e["id"]) for e in template if e["id"] != ""}
    for key in sorted(wanted, key=str):
        e = by_key.get(key)
        what = f"{path.name}: {key[1]!r}" + (f" ({key[0]})" if key[0] else "")
        if e is None:
            faults.append(f"{what}: missing (run msgmerge)")
            continue
        if e["fuzzy"]:
            faults.append(f"{what}: fuzzy")
        strs = [e["strs"][n] for n in sorted(e["strs"])]
        if not strs or any(s == "" for s in strs):
            faults.append(f"{what}: not translated")
            continue
        english = names(e["id"]) | names(e["plural"] or "")
        for s in strs:
            if names(s) != english:
                faults.append(f"{what}: {s!r} has {sorted(names(s))}, the English {sorted(english)}")
    for key in sorted(set(by_key) - wanted, key=str):
        faults.append(f"{path.name}: {key[1]!r} is no longer in the template (run msgmerge)")


def main():
    faults = []
    listed = [line.split("#")[0].strip() for line in (PO / "LINGUAS").read_text(encoding="utf-8").splitlines()]
    listed = [code for code in listed if code]
    present = sorted(p.stem for p in PO.glob("*.po"))
    for code in sorted(set(present) - set(listed)):
        faults.append(f"po/{code}.po: its language is not in po/LINGUAS")
    for code in sorted(set(listed) - set(present)):
        faults.append(f"po/LINGUAS: {code} has no po/{code}.po")
    template = entries(PO / "lumora.pot")
    for lang in sorted(set(listed) & set(present)):
        check_catalog(lang, template, faults)
    for f in faults:
        print(f"check_po: {f}", file=sys.stderr)
    print(f"check_po: {len(set(listed) & set(present))} catalogs checked against {len(template) - 1} texts")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
