#!/usr/bin/env python3
"""Draws a few strokes in several colours and alphas with real input, and saves
the dialog as the README's screenshot. Runs in a started Wine session:

  readme_screenshot.py --build TREE --exe EXE --probe PROBE --out PNG --shots DIR

DIR holds the screenshots a failure names; it is made anew for each run and
removed when the run succeeds.
"""

import argparse
import math
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import (OPQ, PCT25, PCT50, PCT75, TRNS, Canvas, Probe, Program, click,  # noqa: E402
                     wait_until)
import oracle  # noqa: E402


def wave(x0, x1, y, amplitude, period, step=12):
    return [(x, round(y + amplitude * math.sin((x - x0) * 2 * math.pi / period))) for x in range(x0, x1 + 1, step)]


def traced_stroke(probe, canvas, points):
    """A stroke whose press and every move are waited for in the canvas bitmap,
    so that each pointer warp arrives as a move of its own (Wine merges the
    moves that queue up while the program is busy). These strokes cross pixels
    already drawn, where no screen change can tell that a move has arrived;
    the stored words can: the pixels of the new segment that did not hold the
    colour word before the move must start to hold it. A segment with no such
    pixel changes nothing in the bitmap, and is not waited for."""
    word = probe.slot()

    def new_pixels(a, b):
        """The pixels of the segment a-b that do not hold the word yet."""
        pixels = oracle.line_pixels(canvas.width, canvas.height, *a, *b)
        return [p for p, w in zip(pixels, probe.words(pixels)) if w != word]

    def arrived(new, a, b):
        if new:
            wait_until(lambda: word in probe.words(new),
                       what="the word 0x%08X at one of %d pixels of the segment %s-%s" % (word, len(new), a, b))

    new = new_pixels(points[0], points[0])
    harness.move(*canvas.pointer(*points[0]))
    harness.press()
    arrived(new, points[0], points[0])
    for a, b in zip(points, points[1:]):
        new = new_pixels(a, b)
        harness.move(*canvas.pointer(*b))
        arrived(new, a, b)
    harness.end_stroke(canvas)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--shots", required=True, help="folder for the screenshots of a failed step")
    args = parser.parse_args()
    harness.end_on_sigterm()
    shots = os.path.abspath(args.shots)
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    harness.CONFIG.update(build=os.path.abspath(args.build), exe=os.path.abspath(args.exe),
                          probe=os.path.abspath(args.probe), shots=shots)
    oracle.use_build_tree(harness.CONFIG["build"])

    probe = Probe()
    program = Program(probe)
    try:
        program.start()
        canvas = Canvas(probe)

        def alpha(button):
            value = oracle.PRESET_BY_ID[button].alpha
            click(*probe.centre(button))
            wait_until(lambda: probe.slot() >> 24 == value, what="alpha %d" % value)

        # (swatch cell, alpha button, stroke), over the whole 382 x 382 bitmap.
        strokes = [
            ((11, 1), OPQ, wave(30, 350, 65, 32, 160)),
            ((11, 3), PCT75, wave(30, 350, 120, 43, 200)),
            ((10, 2), PCT50, wave(30, 350, 175, 54, 120)),
            ((5, 6), PCT25, [(60, 32), (140, 315), (220, 32), (300, 315)]),
            ((0, 0), OPQ, [(40, 260), (120, 260), (170, 315), (260, 315), (320, 260), (350, 260)]),
            ((3, 4), PCT50, [(30, 345), (350, 345)]),
        ]
        for (column, row), button, points in strokes:
            alpha(button)
            harness.pick(probe, column, row)
            harness.draw_stroke(canvas, points, wait_visible=True)
            # Two more beside it make a line that shows at this size.
            for offset in (1, 2):
                traced_stroke(probe, canvas, [(x, y + offset) for x, y in points])
        # An eraser through the middle of it all.
        alpha(TRNS)
        for offset in range(12):
            traced_stroke(probe, canvas, [(184 + offset, y) for y in range(10, 371, 20)])
        alpha(OPQ)

        # The dialog as a person sees it: framed, and the active window.
        harness.activate(probe)
        erased = canvas.shown_at(190, 195)
        shot, ok = harness.wait_for_screen(lambda s: s.pixel(*erased) == harness.WHITE, "the eraser stroke")
        if not ok:
            raise AssertionError("the eraser stroke never showed white at screen point %s: %s there (see %s)"
                                 % (erased, shot.pixel(*erased), shot.save("no-eraser")))
        shot.save("screenshot", crop=probe.window(0))
        os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
        os.replace(os.path.join(shots, "screenshot.png"), args.out)
        print("wrote", args.out)
    finally:
        program.stop()
        probe.close()
    shutil.rmtree(shots)
    return 0


if __name__ == "__main__":
    sys.exit(main())
