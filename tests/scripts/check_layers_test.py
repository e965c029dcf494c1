#!/usr/bin/env python3
"""The layer check on small made-up repositories: what each row's "may include" column
allows, includes found through the include folders, a table that names a folder below, and
units that include each other."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "check_layers.py")

README = """# Made up

### Layers

| folder | holds | may include |
| --- | --- | --- |
| `base/` | shared | nothing of ours |
| `platform/` | Linux | base |
| `plugins/` | effects | base, platform |
| `core/` | the program | the above |
| `stub/` | the launcher | base, platform |

## After
"""

CMAKE = """add_library(mtgdi SHARED platform/mtgdi/mtgdi.cpp)
target_include_directories(mtgdi PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/platform/mtgdi)
"""

# Includes every row allows.
SOUND = {
    "base/Errors.h": "",
    "platform/mtgdi/mtgdi.h": '#include "base/Errors.h"\n',
    "platform/Files.h": '#include "base/Errors.h"\n',
    "plugins/common/EffectFunc.h": '#include "mtgdi.h"\n',
    "core/Unit1.cpp": '#include "plugins/common/EffectFunc.h"\n#include "platform/Files.h"\n',
    "stub/dummy.cpp": '#include "platform/Files.h"\n',
}


def check(files, readme=README):
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "README.md"), "w", encoding="utf-8") as out:
            out.write(readme)
        os.makedirs(os.path.join(root, "src"))
        with open(os.path.join(root, "src", "CMakeLists.txt"), "w", encoding="utf-8") as out:
            out.write(CMAKE)
        for name, text in {**SOUND, **files}.items():
            path = os.path.join(root, "src", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
        run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return run.returncode, run.stdout.splitlines()


class LayerCheck(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        self.assertEqual(check({}), (0, []))

    def test_faults_are_reported(self):
        cases = [
            # Below core/ in the table, yet not allowed core/ by its column.
            ({"stub/dummy.cpp": '#include "core/Unit1.h"\n', "core/Unit1.h": ""},
             "src/stub/dummy.cpp includes src/core/Unit1.h: stub/ may not include core/"),
            # Found only through the include folder platform/mtgdi.
            ({"base/Errors.h": '#include "mtgdi.h"\n'},
             "src/base/Errors.h includes src/platform/mtgdi/mtgdi.h: base/ may not include "
             "platform/"),
            ({"plugins/Lister.h": '#include "core/Unit1.h"\n', "core/Unit1.h": ""},
             "src/plugins/Lister.h includes src/core/Unit1.h: plugins/ may not include core/"),
            ({"core/A.h": '#include "B.h"\n', "core/B.h": '#include "A.h"\n'},
             "units include each other: core/A, core/B"),
            ({"core/Unit1.cpp": '#include "extra/Thing.h"\n', "extra/Thing.h": ""},
             "src/extra/ is not in the README's layer table"),
        ]
        for files, fault in cases:
            with self.subTest(fault=fault):
                status, lines = check(files)
                self.assertEqual(status, 1)
                self.assertIn(fault, lines)

    def test_a_column_that_names_a_folder_below_is_a_fault(self):
        readme = README.replace("| Linux | base |", "| Linux | base, core |")
        status, lines = check({}, readme)
        self.assertEqual(status, 1)
        self.assertIn("README's layer table: platform/ may include core/, which is not above it",
                      lines)


if __name__ == "__main__":
    unittest.main()
