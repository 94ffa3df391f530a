#!/usr/bin/env python3
"""scripts/check-layers on small trees: each case writes a tree, runs the check and reads its verdict.

Usage: CheckLayersTest.py PATH-TO-check-layers
"""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = None

LAYERS = """# Architecture

## Layers

```text
 1  platform/   the ground
 2  project/    records
 3  editor/     the top
```
"""

# name, files of the tree (path under the root: text), expected exit status, lines the output must hold
CASES = [
    ("a clean tree passes", {
        "src/platform/media/Reader.h": "#pragma once\n#include <vector>\n",
        "src/platform/media/Reader.cpp": '#include "platform/media/Reader.h"\n#include "platform/media/detail/Codec.h"\n',
        "src/platform/media/detail/Codec.h": "#pragma once\n",
        "src/project/Record.h": '#pragma once\n#include "platform/media/Reader.h"\n',
        "src/project/Record.cpp": '#include "project/Record.h"\n\n#include "not/in/the/tree.h"\n',
        "src/editor/View.cpp": '#include "project/Record.h"\n#include "platform/media/Reader.h"\n',
    }, 0, ["no upward include, no cycle"]),
    ("an include of a higher folder is upward", {
        "src/platform/Low.h": "#pragma once\n",
        "src/platform/Low.cpp": '#include "platform/Low.h"\n\n#include "project/Record.h"\n',
        "src/project/Record.h": "#pragma once\n",
    }, 1, ["upward include: src/platform/Low.cpp:3 includes project/Record.h "
           "(platform/ is layer 1, project/ is layer 2)"]),
    ("a header of a higher folder counts as well", {
        "src/project/Record.h": '#pragma once\n#include "editor/View.h"\n',
        "src/editor/View.h": "#pragma once\n",
    }, 1, ["upward include: src/project/Record.h:2 includes editor/View.h"]),
    ("two units that include each other are a cycle", {
        "src/project/A.h": '#pragma once\n#include "project/B.h"\n',
        "src/project/B.h": "#pragma once\n",
        "src/project/B.cpp": '#include "project/B.h"\n#include "project/A.h"\n',
    }, 1, ["include cycle between units: project/A -> project/B -> project/A",
           "  src/project/A.h:2 includes project/B.h",
           "  src/project/B.cpp:2 includes project/A.h"]),
    ("a cycle through three units in other folders' order is found whole", {
        "src/editor/A.cpp": '#include "editor/B.h"\n',
        "src/editor/A.h": "#pragma once\n",
        "src/editor/B.h": "#pragma once\n",
        "src/editor/B.cpp": '#include "editor/sub/C.h"\n',
        "src/editor/sub/C.h": "#pragma once\n",
        "src/editor/sub/C.cpp": '#include "editor/A.h"\n',
    }, 1, ["include cycle between units: editor/A -> editor/B -> editor/sub/C -> editor/A "
           "(3 units reach one another: editor/A, editor/B, editor/sub/C)"]),
    ("a folder missing from the layer list is a fault", {
        "src/project/Record.h": "#pragma once\n",
        "src/extra/Thing.h": '#pragma once\n#include "project/Record.h"\n',
    }, 1, ["src/extra/ is not in the layer list of ARCHITECTURE.md"]),
]


class CheckLayers(unittest.TestCase):
    def run_check(self, files, architecture=LAYERS):
        with tempfile.TemporaryDirectory() as root:
            if architecture is not None:
                files = {"ARCHITECTURE.md": architecture, **files}
            for path, text in files.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text)
            return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)

    def test_cases(self):
        for name, files, status, expected in CASES:
            with self.subTest(name):
                result = self.run_check(files)
                output = result.stdout.splitlines()
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                for line in expected:
                    self.assertTrue(any(line in out for out in output), f"{line!r} not in:\n{result.stdout}")
                if status == 0:
                    self.assertFalse(any(out.startswith(("upward include:", "include cycle")) for out in output), result.stdout)

    def test_a_tree_with_both_faults_reports_each(self):
        result = self.run_check({**CASES[1][1], **CASES[3][1]})
        self.assertEqual(result.returncode, 1)
        self.assertIn("upward include: src/platform/Low.cpp:3", result.stdout)
        self.assertIn("include cycle between units: project/A -> project/B -> project/A", result.stdout)

    def test_the_layer_list_comes_from_architecture_md(self):
        files = {"src/platform/Low.h": '#pragma once\n#include "project/Record.h"\n', "src/project/Record.h": "#pragma once\n"}
        self.assertEqual(self.run_check(files).returncode, 1)
        swapped = LAYERS.replace(" 1  platform/", " 9  platform/")
        self.assertEqual(self.run_check(files, swapped).returncode, 0)

    def test_no_layer_list_is_an_error_not_a_pass(self):
        for name, architecture in [("no file", None), ("no Layers section", "# Architecture\n\nText.\n"),
                                   ("a folder listed twice", LAYERS.replace(" 3  editor/", " 3  project/"))]:
            with self.subTest(name):
                result = self.run_check({"src/project/Record.h": "#pragma once\n"}, architecture)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("check-layers:", result.stderr)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    CHECK = sys.argv.pop(1)
    unittest.main()
