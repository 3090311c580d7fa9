#!/usr/bin/env python3
"""Writes a program's man page from its own --help and a page of prose, so that the synopsis and
the options the page lists are always the ones the program reads.

  make_man.py PROGRAM PAGE.in OUT --name NAME --section N --version V --date YYYY-MM-DD [--manual TITLE]

The manual's title defaults to the section's usual one (6: Games Manual, 8: System Manager's
Manual, 1: User Commands).

PROGRAM is run with --help. Its text is read as blocks apart by empty lines:
  - "Usage:", then the forms: a line indented 2 ("  NAME ARGUMENTS") starts one, a line indented
    under its first argument (3 + len(NAME)) goes on with its arguments, any other indented line
    says what the form does;
  - "Options:", then the flags: a line indented 2 starting with "-" starts one ("  --seed N  what
    it does", the spelling ending at two spaces), a line indented further goes on with what it does;
  - any other block is a paragraph, kept after the options.
PAGE.in is roff, the page's own sections, with three lines standing alone for what --help holds:
@SYNOPSIS@ (each form, bare), @FORMS@ (each form with what it does) and @OPTIONS@ (each flag with
what it does, then the other paragraphs). The page's .TH line is written here.
"""

import argparse
import re
import subprocess
import sys


MANUALS = {"1": "User Commands", "6": "Games Manual", "8": "System Manager's Manual"}


class HelpError(Exception):
    pass


def escaped(text):
    """Text as roff takes it literally: backslashes and hyphens, and a leading dot or quote."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def styled(arguments, name):
    """A form's or a flag's words, the ones typed as they stand in bold and the place-holders
    (DIR, FILE, N, WxH) in italics; brackets, bars, commas and dots stay in the plain face."""
    out = []
    for token in re.split(r"([\[\]|,\s]+)", arguments):
        if not token or re.fullmatch(r"[\[\]|,\s]+", token) or token == "...":
            out.append(escaped(token))
        elif re.fullmatch(r"[A-Z][A-Za-z0-9_]*", token):
            out.append("\\fI" + escaped(token) + "\\fR")
        else:
            out.append("\\fB" + escaped(token) + "\\fR")
    return "".join(out)


def indent_of(line):
    return len(line) - len(line.lstrip(" "))


def parse_help(text, name):
    """The forms (arguments, what it does), the flags (spelling, what it does) and the other
    paragraphs of a --help text."""
    forms, flags, paragraphs = [], [], []
    for block in re.split(r"\n\s*\n", text.strip("\n")):
        lines = block.split("\n")
        if lines[0] == "Usage:":
            for line in lines[1:]:
                indent, words = indent_of(line), line.strip()
                if indent == 2:
                    if not words.startswith(name + " ") and words != name:
                        raise HelpError(f"a form that does not start with {name}: {line!r}")
                    forms.append([words[len(name):].strip(), ""])
                elif not forms:
                    raise HelpError(f"a line before the first form: {line!r}")
                elif indent == len(name) + 3:
                    forms[-1][0] += " " + words
                else:
                    forms[-1][1] = (forms[-1][1] + " " + words).strip()
        elif lines[0] == "Options:":
            for line in lines[1:]:
                if indent_of(line) == 2 and line.strip().startswith("-"):
                    spelling, _, does = line.strip().partition("  ")
                    flags.append([spelling, does.strip()])
                elif flags and indent_of(line) > 2:
                    flags[-1][1] += " " + line.strip()
                else:
                    raise HelpError(f"not a flag's line: {line!r}")
        else:
            paragraphs.append(" ".join(line.strip() for line in lines))
    if not forms or not flags:
        raise HelpError("no Usage: or no Options: block")
    return forms, flags, paragraphs


def page(template, forms, flags, paragraphs, name, section, version, date, manual):
    """The man page: the template with --help's parts in place of its three place-holders."""
    def form_line(arguments):
        return f"\\fB{escaped(name)}\\fR {styled(arguments, name)}".rstrip()

    parts = {
        "@SYNOPSIS@": "\n.br\n".join(form_line(arguments) for arguments, _ in forms),
        "@FORMS@": "\n".join(f".TP\n{form_line(arguments)}\n{escaped(does[:1].upper() + does[1:])}."
                             if does else f".TP\n{form_line(arguments)}" for arguments, does in forms),
        "@OPTIONS@": "\n".join([f".TP\n{styled(spelling, name)}\n{escaped(does[:1].upper() + does[1:])}."
                                for spelling, does in flags] + [f".PP\n{escaped(p)}" for p in paragraphs]),
    }
    out = [f'.TH {name.upper()} {section} "{date}" "{escaped(name)} {version}" "{manual}"']
    for line in template.split("\n"):
        out.append(parts.pop(line.strip(), line))
    if parts:
        raise HelpError(f"the page lacks {', '.join(parts)}")
    return "\n".join(out).rstrip("\n") + "\n"


def main():
    args = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    args.add_argument("program")
    args.add_argument("template")
    args.add_argument("out")
    args.add_argument("--name", required=True)
    args.add_argument("--section", required=True)
    args.add_argument("--version", required=True)
    args.add_argument("--date", required=True)
    args.add_argument("--manual")
    a = args.parse_args()
    manual = a.manual or MANUALS.get(a.section, "")
    help_text = subprocess.run([a.program, "--help"], check=True, capture_output=True, text=True).stdout
    with open(a.template, encoding="utf-8") as f:
        template = f.read()
    try:
        text = page(template, *parse_help(help_text, a.name), a.name, a.section, a.version, a.date, manual)
    except HelpError as e:
        sys.exit(f"make_man: {a.program} --help: {e}")
    with open(a.out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
