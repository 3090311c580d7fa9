#!/usr/bin/env python3
"""The man page maker on a small --help: every form and flag lands in its place, with the lines
that go on with a form, a form's words or a flag's words, and a malformed text is refused."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import make_man  # noqa: E402

HELP = """Usage:
  prog [--dir DIR]
      play in a window
  prog --run [--seed N] [--seconds S]
       [--input FILE]
      run without a window, the words of this form
      going on here
  prog --help | --version

Options:
  --dir DIR     keep saves in DIR
  -h, --help    print this text, and a flag's words
                going on here
  --version     print the version

Saves live in ~/.prog.
"""

TEMPLATE = """.SH SYNOPSIS
@SYNOPSIS@
.SH DESCRIPTION
@FORMS@
.SH OPTIONS
@OPTIONS@
"""


class ParseHelp(unittest.TestCase):
    def test_forms_flags_and_paragraphs(self):
        forms, flags, paragraphs = make_man.parse_help(HELP, "prog")
        self.assertEqual(forms, [["[--dir DIR]", "play in a window"],
                                 ["--run [--seed N] [--seconds S] [--input FILE]",
                                  "run without a window, the words of this form going on here"],
                                 ["--help | --version", ""]])
        self.assertEqual(flags, [["--dir DIR", "keep saves in DIR"],
                                 ["-h, --help", "print this text, and a flag's words going on here"],
                                 ["--version", "print the version"]])
        self.assertEqual(paragraphs, ["Saves live in ~/.prog."])

    def test_malformed_help_is_refused(self):
        for text in ("Usage:\n  other --x\n\nOptions:\n  --x  y\n",  # a form of another program
                     "Usage:\n      words before any form\n\nOptions:\n  --x  y\n",
                     "Usage:\n  prog\n\nOptions:\nstray\n",
                     "Usage:\n  prog\n"):  # no options at all
            with self.subTest(text=text), self.assertRaises(make_man.HelpError):
                make_man.parse_help(text, "prog")


class Page(unittest.TestCase):
    def test_each_part_stands_in_place_of_its_line(self):
        text = make_man.page(TEMPLATE, *make_man.parse_help(HELP, "prog"), "prog", "6", "1.0", "2026-12-25", "Games")
        self.assertTrue(text.startswith('.TH PROG 6 "2026-12-25" "prog 1.0" "Games"\n'))
        self.assertNotIn("@", text)
        synopsis = text.split(".SH SYNOPSIS\n")[1].split(".SH")[0]
        self.assertEqual(synopsis.count(".br"), 2)
        self.assertIn("\\fB\\-\\-seed\\fR \\fIN\\fR", synopsis)
        self.assertIn(".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nPrint this text, and a flag's words going on here.", text)
        self.assertIn(".TP\n\\fBprog\\fR \\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n.SH OPTIONS", text)
        self.assertIn(".PP\nSaves live in ~/.prog.", text)

    def test_a_template_without_a_place_is_refused(self):
        with self.assertRaises(make_man.HelpError):
            make_man.page(TEMPLATE.replace("@FORMS@", ""), *make_man.parse_help(HELP, "prog"), "prog", "6", "1",
                          "2026-12-25", "Games")


if __name__ == "__main__":
    unittest.main()
