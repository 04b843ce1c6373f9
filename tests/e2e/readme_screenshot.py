#!/usr/bin/env python3
"""Draws a few strokes in several colours and alphas with real input, and saves
the dialog as the README's screenshot. Runs in a started Wine session:

  readme_screenshot.py --build TREE --exe EXE --probe PROBE --out PNG
"""

import argparse
import math
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import OPQ, PCT25, PCT50, PCT75, TRNS, Canvas, Probe, Program, click, wait_until  # noqa: E402


def wave(x0, x1, y, amplitude, period, step=12):
    return [(x, round(y + amplitude * math.sin((x - x0) * 2 * math.pi / period))) for x in range(x0, x1 + 1, step)]


def paced_stroke(canvas, points, pause=0.03):
    harness.move(*canvas.pointer(*points[0]))
    harness.press()
    for point in points[1:]:
        time.sleep(pause)
        harness.move(*canvas.pointer(*point))
    time.sleep(pause)
    harness.end_stroke(canvas)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    shots = tempfile.mkdtemp(prefix="lintrove-readme-")
    harness.CONFIG.update(build=os.path.abspath(args.build), exe=os.path.abspath(args.exe),
                          probe=os.path.abspath(args.probe), shots=shots)

    probe = Probe()
    program = Program(probe)
    try:
        program.start()
        canvas = Canvas(probe)

        def alpha(button, value):
            click(*probe.centre(button))
            wait_until(lambda: probe.slot() >> 24 == value, what="alpha %d" % value)

        # (swatch cell, alpha button, alpha, stroke), over the whole 382 x 382 bitmap.
        strokes = [
            ((11, 1), OPQ, 0xFF, wave(30, 350, 65, 32, 160)),
            ((11, 3), PCT75, 0xBF, wave(30, 350, 120, 43, 200)),
            ((10, 2), PCT50, 0x7F, wave(30, 350, 175, 54, 120)),
            ((5, 6), PCT25, 0x3F, [(60, 32), (140, 315), (220, 32), (300, 315)]),
            ((0, 0), OPQ, 0xFF, [(40, 260), (120, 260), (170, 315), (260, 315), (320, 260), (350, 260)]),
            ((3, 4), PCT50, 0x7F, [(30, 345), (350, 345)]),
        ]
        for (column, row), button, value, points in strokes:
            alpha(button, value)
            harness.pick(probe, column, row)
            harness.draw_stroke(canvas, points, wait_visible=True)
            # Two more beside it make a line that shows at this size. They cross
            # pixels already drawn, so no screen change can tell that a move
            # has arrived: short pauses keep Wine from merging the moves.
            for offset in (1, 2):
                paced_stroke(canvas, [(x, y + offset) for x, y in points])
        # An eraser through the middle of it all.
        alpha(TRNS, 0)
        for offset in range(12):
            paced_stroke(canvas, [(184 + offset, y) for y in range(10, 371, 20)])
        alpha(OPQ, 0xFF)

        # The dialog as a person sees it: framed, and the active window.
        harness.activate(probe)
        x = canvas.shown_at(190, 195)[0]
        shot, _ = harness.wait_for_screen(lambda s: s.pixel(x, canvas.shown_at(190, 195)[1]) == harness.WHITE,
                                          "the eraser stroke")
        shot.save("screenshot", crop=probe.window(0))
        os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
        os.replace(os.path.join(shots, "screenshot.png"), args.out)
        print("wrote", args.out)
    finally:
        program.stop()
        probe.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
