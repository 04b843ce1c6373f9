#!/usr/bin/python3
"""The oracle's line, through its ctypes bridge to line_model.h, on the lines
whose pixels the program's documentation lists, and the oracle's tables on the
values it names; so that a slip in the oracle or its bridge shows here, not as
a puzzling failure of a program test.

  oracle_test.py LIBRARY
"""

import os
import sys

os.environ["LINTROVE_LINE_MODEL"] = sys.argv[1] if len(sys.argv) == 2 else ""
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle  # noqa: E402

LINES = [  # (width, height, x0, y0, x1, y1), the pixels written in order
    ((10, 10, 3, 3, 3, 3), [(3, 3)]),
    ((10, 10, 5, 7, 1, 7), [(5, 7), (4, 7), (3, 7), (2, 7), (1, 7)]),
    ((10, 10, 0, 0, 3, 3), [(0, 0), (1, 1), (2, 2), (3, 3)]),
    ((10, 10, 0, 0, 4, 1), [(0, 0), (1, 0), (2, 1), (3, 1), (4, 1)]),
    ((10, 10, 4, 1, 0, 0), [(4, 1), (3, 1), (2, 0), (1, 0), (0, 0)]),
    ((10, 10, 0, 0, 1, 2), [(0, 0), (1, 1), (1, 2)]),
    ((10, 10, 0, 0, 2, 1), [(0, 0), (1, 1), (2, 1)]),
    ((10, 10, 2, 1, 0, 0), [(2, 1), (1, 0), (0, 0)]),
    ((384, 383, -5, 10, -5, 20), [(0, y) for y in range(10, 21)]),
    ((384, 383, 400, 500, 400, 500), [(383, 382)]),
    ((0, 5, 1, 1, 2, 2), []),
    ((5, 0, 1, 1, 2, 2), []),
]

SWATCHES = [((0, 0), 0xFF000000), ((11, 0), 0xFFFFFFFF), ((10, 0), 0xFFD2D2D2), ((10, 1), 0xFFF00000),
            ((11, 1), 0xFFFF0000), ((11, 11), 0xFF9090FF), ((2, 1), 0xFF800000), ((6, 6), 0xFFB800C0),
            ((5, 5), 0xFF00AAC0)]

PRESETS = [("OPQ", 255, 0, 0xFF), ("75%", 192, 64, 0xBF), ("50%", 128, 128, 0x7F), ("25%", 64, 192, 0x3F),
           ("TRNS", 0, 255, 0x00)]


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    failures = []
    for case, expected in LINES:
        seen = oracle.line_pixels(*case)
        if seen != expected:
            failures.append("line %s: expected %s, the oracle gives %s" % (case, expected, seen))
    long_line = oracle.line_pixels(384, 383, 10, 10, 500, 20)
    if (len(long_line), long_line[0], long_line[-1]) != (374, (10, 10), (383, 20)):
        failures.append("line (10, 10)->(500, 20) on 384 x 383: %d pixels from %s to %s, expected 374 from "
                        "(10, 10) to (383, 20)" % (len(long_line), long_line[0], long_line[-1]))
    for (column, row), word in SWATCHES:
        if oracle.swatch_word(column, row) != word:
            failures.append("swatch %s: expected 0x%08X, the oracle has 0x%08X"
                            % ((column, row), word, oracle.swatch_word(column, row)))
    seen = [(p.text, p.shown, p.position, p.alpha) for p in oracle.PRESETS]
    if seen != PRESETS:
        failures.append("presets: expected %s, the oracle has %s" % (PRESETS, seen))
    if oracle.dialog_units_to_pixels(oracle.TEMPLATE_RECTS["IDC_PALETTE"])[2:] != (192, 192):
        failures.append("the palette is not 192 x 192 pixels at base units 6 x 13")
    for failure in failures:
        print(failure)
    print("%d facts of the oracle differ from the documented values" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
