#!/usr/bin/env python3
"""include_rule.py run on small trees of sources: what it lets through and what it names."""
import os
import subprocess
import sys
import tempfile
import unittest

RULE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "include_rule.py")


def run_on(tree):
    """include_rule.py's status and stderr on a tree of {path: text}."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, RULE, root], capture_output=True, text=True)
        return done.returncode, done.stderr


# A floor every case stands on: the normalization, the texts and the view reader.
FLOOR = {
    "math/viewing.h": "#pragma once\n",
    "i18n/i18n.h": "#pragma once\n",
    "views/viewfile.h": '#pragma once\n#include "viewing.h"\n#include "i18n.h"\n',
    "command/option_table.h": "#pragma once\n",
}


class IncludeRule(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (what, extra files, status, stderr)
            ("includes from below, from its own room and a generated header", {
                "command/main.cpp": '#include "option_table.h"\n#include "viewfile.h"\n'
                                    '#include <vector>\n',
                "i18n/i18n.cpp": '#include "catalog_table.h"\n',
                "web/node_modules/x/y.h": '#include "main_page.h"\n',
                "build-wasm/z.cpp": '#include "nowhere.h"\n',
            }, 0, ""),
            ("an include that runs up", {
                "views/quote.cpp": '  #  include "option_table.h"\n',
            }, 1, 'views/quote.cpp: includes "option_table.h" from command/, which views/ '
                  "may not include\n"),
            ("a room below that its row leaves out", {
                "drawing/drawing.cpp": '#include "viewfile.h"\n',
            }, 1, 'drawing/drawing.cpp: includes "viewfile.h" from views/, which drawing/ '
                  "may not include\n"),
            ("a header that no room holds", {
                "command/main.cpp": '#include "optoin_table.h"\n',
            }, 1, 'command/main.cpp: "optoin_table.h" is in no room\n'),
            ("one header name in two rooms", {
                "math/quote.h": "#pragma once\n",
                "views/quote.h": "#pragma once\n",
                "command/main.cpp": '#include "quote.h"\n',
            }, 1, 'command/main.cpp: "quote.h" is in more than one room: math/, views/\n'),
            ("a folder of sources without a row", {
                "quiz/bank.cpp": '#include "viewfile.h"\n',
                "po/notes.txt": "no sources here\n",
            }, 1, "quiz/ holds sources but has no row in the rooms' table\n"),
        ]
        for what, extra, status, stderr in cases:
            with self.subTest(what):
                self.assertEqual(run_on({**FLOOR, **extra}), (status, stderr))


if __name__ == "__main__":
    unittest.main()
