#!/usr/bin/python3
"""Runs end-to-end test modules against the built GdipLintrove.exe, in the Wine
session of a build tree (tools/wine-session.sh start must have run).

  run_e2e.py --build TREE --exe EXE --probe PROBE --shots DIR [--loader LOADER]
             [--archive ZIP] [MODULE...]

LOADER runs the tree's programs (default wine; wine64 for a 64-bit tree). ZIP
is the tree's release archive, for test_archive.

MODULE names test modules of this folder (default: all test_*.py), optionally
narrowed as MODULE.Class or MODULE.Class.test. Exit status 0 when all pass.
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402


def main():
    parser = harness.parser(__doc__)
    parser.add_argument("--archive", help="the tree's release archive, for test_archive")
    parser.add_argument("names", nargs="*", help="test modules, as MODULE, MODULE.Class or MODULE.Class.test")
    args = parser.parse_args()

    harness.configure_from(args, archive=args.archive)

    loader = unittest.TestLoader()
    if args.names:
        suite = loader.loadTestsFromNames(args.names)
    else:
        suite = loader.discover(HERE, pattern="test_*.py", top_level_dir=HERE)
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    return 0 if result.wasSuccessful() and result.testsRun > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
