#!/usr/bin/env python3
"""scripts/check_includes.py on small CMake trees made with the project's own component helper: the good tree
passes; one wrong include, a header that belongs to no library, or a link cycle fails with file and line."""

import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "check_includes.py"

TOP = """cmake_minimum_required(VERSION 3.25)
project(layers LANGUAGES CXX)
list(APPEND CMAKE_MODULE_PATH {cmake})
include(warnings)
include(vesk_component)
find_package(Threads REQUIRED)
foreach(dir low types high)
  if(EXISTS ${{CMAKE_SOURCE_DIR}}/${{dir}}/CMakeLists.txt)
    add_subdirectory(${{dir}})
  endif()
endforeach()
add_executable(tool tool/main.cpp)
target_link_libraries(tool PRIVATE {tool_links})
"""

# low links nothing; types is header-only; high links low and types; the tool links high.
GOOD = {
    "low/CMakeLists.txt": "vesk_component(low)\n",
    "low/low.h": "#pragma once\nint low();\n",
    "low/low.cpp": '#include "low/low.h"\n\nint low() { return 1; }\n',
    "types/CMakeLists.txt": 'vesk_component(types HEADERS "*.h")\n',
    "types/pair.h": "#pragma once\nstruct pair { int a, b; };\n",
    "high/CMakeLists.txt": "vesk_component(high DEPS low types)\n",
    "high/high.h": '#pragma once\n#include "types/pair.h"\npair high();\n',
    "high/high.cpp": '#include "high/high.h"\n#include "low/low.h"\n\npair high() { return {low(), 2}; }\n',
    "tool/main.cpp": '#include "high/high.h"\n#include "tool/options.h"\n\nint main() { return high().a; }\n',
    "tool/options.h": '#pragma once\n#include "low/low.h"\n',
}


class check_includes_test(unittest.TestCase):
    def run_check(self, changes):
        """Makes the good tree with `changes` applied (None removes a file), configures it, runs the check."""
        with tempfile.TemporaryDirectory() as tmp:
            tree = Path(tmp) / "tree"
            files = dict(GOOD)
            files.update(changes)
            files["CMakeLists.txt"] = TOP.format(cmake=ROOT / "cmake", tool_links=files.pop("tool links", "high"))
            for name, text in files.items():
                if text is not None:
                    (tree / name).parent.mkdir(parents=True, exist_ok=True)
                    (tree / name).write_text(text)
            build = tree / "build"
            configure = subprocess.run(["cmake", "-S", str(tree), "-B", str(build), "-G", "Ninja"],
                                       capture_output=True, text=True)
            self.assertEqual(configure.returncode, 0, configure.stdout + configure.stderr)
            check = subprocess.run([sys.executable, str(SCRIPT), str(build)], capture_output=True, text=True)
            return check.returncode, check.stdout

    def test_the_good_tree_passes(self):
        code, out = self.run_check({})
        self.assertEqual((code, out), (0, ""))

    def test_each_fault_fails_with_its_file_and_line(self):
        cases = [
            # A library includes a header of one it does not link (low sits below high).
            ({"low/low.cpp": '#include "low/low.h"\n#include "high/high.h"\n\nint low() { return 1; }\n'},
             'low/low.cpp:2: #include "high/high.h" names a header of high, which low does not link'),
            # The same, reached through one of the library's own headers.
            ({"low/low.h": '#pragma once\n\n#include "types/pair.h"\nint low();\n'},
             'low/low.h:3: #include "types/pair.h" names a header of types, which low does not link'),
            # A header-only helper nobody declared.
            ({"types/CMakeLists.txt": None, "high/CMakeLists.txt": "vesk_component(high DEPS low)\n"},
             'high/high.h:2: #include "types/pair.h" names a header of no library'),
            # A program's own header that reaches a library the program does not link.
            ({"tool links": "low", "tool/main.cpp": '#include "tool/options.h"\n\nint main() { return 0; }\n',
              "tool/options.h": '#pragma once\n#include "low/low.h"\n#include "types/pair.h"\n'},
             'tool/options.h:3: #include "types/pair.h" names a header of types, which tool does not link'),
            # Two libraries that link each other.
            ({"low/CMakeLists.txt": "vesk_component(low DEPS high)\n"}, "link cycle: high -> low -> high"),
        ]
        for changes, expected in cases:
            with self.subTest(expected=expected):
                code, out = self.run_check(changes)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()
