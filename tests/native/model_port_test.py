#!/usr/bin/env python3
"""The Python port of the line's closed form (tests/e2e/model.py, which the
random sessions check the program against) against the native model
(line_model.h, through line_model_dump) on the same cases: the documented
examples, clamping on every side, empty and one-pixel surfaces, and a seeded
table of random segments in and around the canvas. And the model's typed-in
swatch table against the suite's rules of the table (swatch_rules.py).

  model_port_test.py LINE_MODEL_DUMP
"""

import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

from model import SWATCHES, line_pixels  # noqa: E402
from swatch_rules import swatch_word  # noqa: E402

CASES = [  # width, height, x0, y0, x1, y1
    (10, 10, 3, 3, 3, 3),
    (10, 10, 5, 7, 1, 7),
    (10, 10, 0, 0, 3, 3),
    (10, 10, 0, 0, 4, 1),
    (10, 10, 4, 1, 0, 0),
    (10, 10, 0, 0, 1, 2),
    (10, 10, 0, 0, 2, 1),
    (10, 10, 2, 1, 0, 0),
    (384, 383, -5, 10, -5, 20),
    (384, 383, 400, 500, 400, 500),
    (384, 383, 10, 10, 500, 20),
    (382, 382, -60, -60, 441, 441),
    (382, 382, 381, 0, 0, 381),
    (382, 382, 200, -30, 200, 420),
    (1, 1, -3, 7, 9, -2),
    (5, 3, 0, 2, 4, 0),
    (0, 5, 1, 1, 2, 2),
    (5, 0, 1, 1, 2, 2),
]


def cases():
    rng = random.Random(21)
    table = list(CASES)
    for _ in range(400):
        width, height = rng.choice([(382, 382), (382, 382), (7, 5), (1, 9), (384, 383)])
        table.append((width, height) + tuple(rng.randint(-70, 450) for _ in range(4)))
    for _ in range(100):  # short segments, where rounding decides most
        x, y = rng.randint(0, 381), rng.randint(0, 381)
        table.append((382, 382, x, y, x + rng.randint(-6, 6), y + rng.randint(-6, 6)))
    return table


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    table = cases()
    text = "".join("%d %d %d %d %d %d\n" % c for c in table)
    out = subprocess.run([sys.argv[1]], input=text, stdout=subprocess.PIPE, text=True, check=True).stdout
    lines = out.splitlines()
    if len(lines) != len(table):
        print("the native model answered %d of %d cases" % (len(lines), len(table)))
        return 1
    failures = 0
    for case, line in zip(table, lines):
        native = [] if line == "-" else [tuple(int(v) for v in p.split(",")) for p in line.split()]
        port = line_pixels(*case)
        if port != native:
            failures += 1
            if failures <= 5:
                print("case %s: native %s, port %s" % (case, native, port))
    print("%d cases, %d differ between the native line model and its Python port" % (len(table), failures))
    # The swatch table the model has typed in, against the one the suite works
    # out from the rules of the table (ramp and grey over the column, a recipe per row).
    typos = [(x, y, SWATCHES[y][x], 0xFF000000 | swatch_word(x, y)) for y in range(12) for x in range(12)
             if SWATCHES[y][x] != 0xFF000000 | swatch_word(x, y)]
    for x, y, typed, ruled in typos[:5]:
        print("swatch (%d, %d): the model has 0x%08X, the rules give 0x%08X" % (x, y, typed, ruled))
    print("144 swatches, %d differ between the model's table and the rules" % len(typos))
    return 1 if failures or typos else 0


if __name__ == "__main__":
    sys.exit(main())
