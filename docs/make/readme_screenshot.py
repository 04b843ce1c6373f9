#!/usr/bin/python3
"""Draws a few strokes in several colours and alphas with real input, and saves
the dialog as the README's screenshot. Runs in a started Wine session:

  readme_screenshot.py --build TREE --exe EXE --probe PROBE --out PNG --shots DIR

DIR holds the screenshots a failure names; it is made anew for each run and
removed when the run succeeds.
"""

import math
import os
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import harness  # noqa: E402
from harness import OPQ, PCT25, PCT50, PCT75, TRNS, WHITE, Session, oracle, shows  # noqa: E402


def wave(x0, x1, y, amplitude, period, step=12):
    return [(x, round(y + amplitude * math.sin((x - x0) * 2 * math.pi / period))) for x in range(x0, x1 + 1, step)]


def main():
    parser = harness.parser(__doc__, shots="folder for the screenshots of a failed step")
    parser.add_argument("--out", required=True, help="the PNG to write")
    args = parser.parse_args()
    harness.end_on_sigterm()
    shots = os.path.abspath(args.shots)
    shutil.rmtree(shots, ignore_errors=True)
    harness.configure_from(args, shots=shots)

    with Session(name="screenshot") as s:
        canvas = s.canvas

        def alpha(button):
            value = oracle.PRESET_BY_ID[button].alpha
            s.press_button(button)
            s.expect_soon(lambda: s.probe.slot() >> 24, value, "the colour slot's alpha after a preset")

        # (swatch cell, alpha button, stroke), over the whole 382 x 382 bitmap.
        strokes = [
            ((11, 1), OPQ, wave(30, 350, 65, 32, 160)),
            ((11, 3), PCT75, wave(30, 350, 120, 43, 200)),
            ((10, 2), PCT50, wave(30, 350, 175, 54, 120)),
            ((5, 6), PCT25, [(60, 32), (140, 315), (220, 32), (300, 315)]),
            ((0, 0), OPQ, [(40, 260), (120, 260), (170, 315), (260, 315), (320, 260), (350, 260)]),
            ((3, 4), PCT50, [(30, 345), (350, 345)]),
        ]
        # Each move is handled before the next one goes (Wine merges the moves
        # that queue up while the program is busy), so every segment is drawn.
        for (column, row), button, points in strokes:
            alpha(button)
            s.pick(column, row)
            s.draw(points)
            # Two more beside it make a line that shows at this size.
            for offset in (1, 2):
                s.draw([(x, y + offset) for x, y in points])
        # An eraser through the middle of it all.
        alpha(TRNS)
        for offset in range(12):
            s.draw([(184 + offset, y) for y in range(10, 371, 20)])
        alpha(OPQ)

        # The dialog as a person sees it: framed, and the active window.
        s.activate()
        shot = s.expect_screen(shows([canvas.shown_at(190, 195)], WHITE, radius=0), "the eraser stroke white",
                               "no-eraser", keep=False)
        # Written beside the screenshots and checked, then moved into place.
        path = harness.write_png(os.path.join(shots, "screenshot.png"), shot.image(s.dialog_crop()))
        os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
        shutil.move(path, args.out)
        print("wrote", args.out)
    shutil.rmtree(shots)
    return 0


if __name__ == "__main__":
    sys.exit(main())
