#!/usr/bin/env python3
"""Random sessions of real input against the running GdipLintrove, checked step
by step against the independent model in model.py.

A seeded generator makes a session: strokes with points inside and outside the
canvas, presses on its edges, preset clicks, palette picks (some while the
program is busy and the pointer moves on before it handles the press), drags of the
slider's thumb, keyboard and wheel moves of the slider, "Check GDI+" boxes opened,
used under and closed, in any order. Each session runs in a fresh program with
xdotool input only. After every action the colour slot, the slider and the field
(and the number of version boxes) are compared with the model; after every
stroke every stored word of the canvas bitmap; at the end the canvas's screen
pixels against the model's words over white. The first session that diverges
is cut down to the smallest one that still diverges the same way, and printed
with the command that replays it; the run then stops (--keep-going runs every
session and reports each).

  sessions.py --build TREE --exe EXE --probe PROBE --shots DIR [--loader LOADER]
              [--scale PERCENT] [--seed S] [--sessions N] [--actions K] [--seeds LIST]
              [--replay FILE] [--no-shrink] [--keep-going] [--replay-command CMD]

PERCENT is the display scale of the Wine session's prefix (100, 125 or 150;
LINTROVE_SESSION names that session), so that the model has the controls'
sizes there. Sessions take the seeds S, S+1, ... (S drawn afresh and printed when not given),
or the comma-separated LIST, in which "fresh" stands for a seed drawn afresh.
Exit status: 0 when every session ran and none diverged, 1 otherwise, 2 on a
usage error.
"""

import argparse
import json
import os
import random
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402
from harness import (ALPHA_TRACK, CHECK_GDIP, PALETTE, Failure, Miss, Probe, Session, fmt, grab,  # noqa: E402
                     xinput)
import model  # noqa: E402
from model import PALETTE_SIZE, PRESET_NAMES, Model  # noqa: E402

PRESET_IDS = {name: button for button, name in PRESET_NAMES.items()}
KEYS = ["Up", "Down", "Left", "Right", "Prior", "Next", "Home", "End"]
SCREEN_TOLERANCE = 2  # per channel, as the alpha guide allows
CHECK_TIMEOUT = 8.0  # how long a read may take to come to what the model says
MARGIN = 60  # how far outside the canvas a stroke's points may lie
# How far past the palette's client area a busy pick's pointer may go, within
# the dialog: to the left (the alpha group), right (the dialog's edge), above
# (the palette's top margin) and below (the dialog under the palette).
BUSY_LEFT, BUSY_RIGHT, BUSY_ABOVE, BUSY_BELOW = 60, 18, 8, 150

# The display scales a session can run at, in per cent, and their DPI.
SCALES = {100: 96, 125: 120, 150: 144}

# A Failure of one of these kinds is not a finding about the program: the
# session could not be run as generated, or the program not started.
UNRUN = ("harness", "start")


# --------------------------------------------------------------------------
# The generator: seeded, the same seed gives the same session.


def generate(seed, count):
    rng = random.Random(seed)
    actions = []
    boxes = 0
    kinds = ["stroke", "pick", "preset", "keys", "drag", "wheel", "box", "ok"]
    weights = [34, 14, 12, 12, 10, 4, 6, 7]
    while len(actions) < count:
        kind = rng.choices(kinds, weights)[0]
        if kind == "stroke":
            actions.append(["stroke", stroke_points(rng)])
        elif kind == "pick":
            pick = ["pick", edge_biased(rng, PALETTE_SIZE), edge_biased(rng, PALETTE_SIZE)]
            if rng.random() < 0.3:
                pick += busy_point(rng)
                if not (0 <= pick[3] < PALETTE_SIZE and 0 <= pick[4] < PALETTE_SIZE):
                    # A pick of a colour other than black first (any row but
                    # the first): a pick that stores black and one that leaves
                    # the slot alone then differ.
                    actions.append(["pick", rng.randrange(PALETTE_SIZE), rng.randrange(16, PALETTE_SIZE)])
            actions.append(pick)
        elif kind == "preset":
            actions.append(["preset", rng.choice(list(PRESET_IDS))])
        elif kind == "keys":
            actions.append(["keys", [rng.choice(KEYS) for _ in range(rng.randint(1, 4))]])
        elif kind == "drag":
            actions.append(["drag", [rng.randint(-150, 150) for _ in range(rng.randint(1, 3))]])
        elif kind == "wheel":
            actions.append(["wheel", rng.choice([-3, -2, -1, 1, 2, 3])])
        elif kind == "box" and boxes < 2:
            actions.append(["box"])
            boxes += 1
        elif kind == "ok" and boxes > 0:
            actions.append(["ok"])
            boxes -= 1
    return actions[:count]


def busy_point(rng):
    """Where the pointer is, in palette client pixels, when the program gets to
    a press made while it was busy: within the dialog (where Wine follows the
    pointer), on the palette, left or right of it (columns out of the table,
    over its rows), or above or below it (rows out of the table), so that
    every branch of the pick's rule is met."""
    inside_x, inside_y = edge_biased(rng, PALETTE_SIZE), edge_biased(rng, PALETTE_SIZE)
    side = rng.choice(["on", "left", "right", "above", "below", "below right", "below left"])
    x = {"left": -rng.randint(1, BUSY_LEFT), "right": PALETTE_SIZE - 1 + rng.randint(1, BUSY_RIGHT)}.get(side, inside_x)
    y = {"above": -rng.randint(1, BUSY_ABOVE), "below": PALETTE_SIZE - 1 + rng.randint(1, BUSY_BELOW)}.get(side, inside_y)
    if side == "below right":
        x, y = PALETTE_SIZE - 1 + rng.randint(1, BUSY_RIGHT), PALETTE_SIZE - 1 + rng.randint(1, BUSY_BELOW)
    if side == "below left":
        x, y = -rng.randint(1, BUSY_LEFT), PALETTE_SIZE - 1 + rng.randint(1, BUSY_BELOW)
    return [x, y]


def edge_biased(rng, size):
    """A coordinate in 0 .. size - 1, its first and last values more often."""
    r = rng.random()
    if r < 0.1:
        return 0
    if r < 0.2:
        return size - 1
    return rng.randrange(size)


def canvas_point(rng):
    """A stroke point in canvas client pixels: mostly inside, often on an edge,
    and a fair share outside, where the confinement decides."""
    w, h = model.WIDTH, model.HEIGHT
    r = rng.random()
    if r < 0.5:
        return [rng.randrange(w), rng.randrange(h)]
    if r < 0.65:
        if rng.random() < 0.5:
            return [rng.choice([0, w - 1]), rng.randrange(h)]
        return [rng.randrange(w), rng.choice([0, h - 1])]
    side = rng.randrange(4)
    beyond = rng.randint(1, MARGIN)
    along = rng.randint(-MARGIN, max(w, h) + MARGIN)
    return [[-beyond, along], [w - 1 + beyond, along], [along, -beyond], [along, h - 1 + beyond]][side]


def press_point(rng):
    """Where a stroke presses: on the client area, edges and corners often, or
    just off it, on the canvas's edge or the dialog round it, where no stroke starts."""
    w, h = model.WIDTH, model.HEIGHT
    r = rng.random()
    if r < 0.65:
        return [rng.randrange(w), rng.randrange(h)]
    if r < 0.82:
        return [rng.choice([0, w - 1, rng.randrange(w)]), rng.choice([0, h - 1])] if rng.random() < 0.5 \
            else [rng.choice([0, w - 1]), rng.choice([0, h - 1, rng.randrange(h)])]
    side = rng.randrange(4)
    if side == 0:  # the dialog left of the canvas
        return [-rng.randint(1, 6), rng.randrange(h)]
    if side == 1:  # the gap right of it
        return [w - 1 + rng.randint(1, 5), rng.randrange(h)]
    if side == 2:  # the dialog above it, below the caption
        return [rng.randrange(w), -rng.randint(1, 8)]
    return [rng.randrange(w), h - 1 + rng.randint(1, 12)]  # the dialog below it


def stroke_points(rng):
    length = 1 if rng.random() < 0.1 else rng.randint(2, 8) if rng.random() < 0.8 else rng.randint(9, 24)
    points = [press_point(rng)]
    while len(points) < length:
        if rng.random() < 0.3:  # a short move near the last point
            x, y = points[-1]
            points.append([x + rng.randint(-4, 4), y + rng.randint(-4, 4)])
        else:
            points.append(canvas_point(rng))
    return points


# --------------------------------------------------------------------------
# Actions as people read them, and back.


def describe(action):
    kind = action[0]
    if kind == "stroke":
        return "stroke " + " ".join("(%d,%d)" % tuple(p) for p in action[1])
    if kind == "pick" and len(action) > 3:
        return "pick palette (%d,%d) while busy, pointer then at (%d,%d)" % tuple(action[1:5])
    if kind == "pick":
        return "pick palette (%d,%d)" % (action[1], action[2])
    if kind == "preset":
        return "preset " + action[1]
    if kind == "keys":
        return "keys " + " ".join(action[1])
    if kind == "drag":
        return "drag thumb by " + " ".join("%+d" % d for d in action[1])
    if kind == "wheel":
        return "wheel %+d" % action[1]
    if kind == "box":
        return "open Check GDI+"
    if kind == "end":
        return "the end, with the version boxes left open closed"
    return "close a version box"


# --------------------------------------------------------------------------
# Running a session against the program.


def where(index, action):
    if action[0] == "end":
        return "at the end (%s)" % describe(action)
    return "after action %d (%s)" % (index + 1, describe(action))


class Runner:
    def __init__(self, probe, keep_shots=True):
        self.probe = probe
        self.keep_shots = keep_shots
        self.counts = {"actions": 0, "strokes": 0, "words": 0}

    # Judgement ----------------------------------------------------------------

    def diverged(self, kind, what, expected, seen, at=None, shot=None):
        """The Failure of a divergence from the model, with this moment's screenshot."""
        return Failure("%s: %s" % (where(self.index, self.action), what), expected, seen, at=at, kind=kind,
                       shot=shot or self.s.failure_shot())

    def read_state(self):
        return self.s.state()

    def check_state(self):
        expected = self.model.state()
        deadline = time.monotonic() + CHECK_TIMEOUT
        while True:
            got = self.read_state()
            if got == expected:
                return
            if time.monotonic() >= deadline:
                break
            time.sleep(0.02)
        wrong = [k for k in ("slot", "pos", "field", "boxes") if got[k] != expected[k]]
        raise self.diverged(wrong[0], "the state (%s) against the model" % ", ".join(wrong),
                            {k: expected[k] for k in wrong}, {k: got[k] for k in wrong})

    def check_words(self):
        points = [(x, y) for y in range(model.HEIGHT) for x in range(model.WIDTH)]
        got = self.probe.words(points)
        self.counts["words"] += len(got)
        wrong = [i for i, (e, g) in enumerate(zip(self.model.words, got)) if e != g]
        if wrong:
            i = wrong[0]
            others = ", ".join("(%d,%d) expected %s seen %s" % (j % model.WIDTH, j // model.WIDTH,
                                                                fmt(self.model.words[j]), fmt(got[j]))
                               for j in wrong[1:5])
            failure = self.diverged("words", "%d of %d stored words differ from the model; the first"
                                    % (len(wrong), len(got)), harness.Hex(self.model.words[i]), got[i],
                                    at="bitmap point (%d, %d)" % (i % model.WIDTH, i // model.WIDTH))
            failure.note = ("then " + others) if others else None
            raise failure

    # Geometry ---------------------------------------------------------------

    def screen_point(self, point):
        """The screen point of a canvas client point."""
        return self.s.canvas.left + point[0], self.s.canvas.top + point[1]

    # Actions ----------------------------------------------------------------

    def do(self, action):
        kind = action[0]
        getattr(self, "do_" + kind)(*action[1:])

    def expect_clip(self, expected, what):
        """The rectangle the cursor is held in: the canvas's client area during
        a stroke, the whole screen otherwise."""
        deadline = time.monotonic() + CHECK_TIMEOUT
        while True:
            got = self.probe.clip()
            if got == expected or time.monotonic() >= deadline:
                break
            time.sleep(0.02)
        if got != expected:
            raise self.diverged("clip", "%s: the rectangle the cursor is held in" % what, expected, got)

    def do_stroke(self, points):
        m, s = self.model, self.s
        self.counts["strokes"] += 1
        first = tuple(points[0])
        xinput.move_surely(*self.screen_point(first))
        started = m.press(first)
        s.press()
        self.expect_clip(s.canvas.confinement if started else self.free, "the press at %s" % (first,))
        for point in points[1:]:
            m.move(tuple(point))
            s.move(*self.screen_point(point))
        s.release()
        m.release()
        self.expect_clip(self.free, "the release")
        xinput.move_surely(*s.canvas.outside)

    def do_preset(self, name):
        button = PRESET_IDS[name]
        self.s.press_button(button)
        self.model.preset(button)

    def do_pick(self, cx, cy, *moved):
        """A click on palette client point (cx, cy). With moved: a click while
        the program is busy (the probe holds its GUI thread), after which the
        pointer goes on to moved before the program gets to the press."""
        left, top, _, _ = self.probe.client(PALETTE)
        if not moved:
            self.s.click(left + cx, top + cy)
            self.model.pick(cx, cy)
            return
        xinput.move_surely(left + cx, top + cy)
        self.probe.hold()
        try:
            xinput.xdotool("click", 1)
            xinput.move(left + moved[0], top + moved[1])
        finally:
            self.probe.letgo()
        self.s.settle()
        self.model.pick(*moved)

    def slider_by_mouse(self, start, moves, direction):
        """Presses the slider at start, moves the pointer through moves, lets go;
        the slider's own geometry decides where it ends, the model what follows."""
        s = self.s
        before = self.model.pos
        xinput.move_surely(*start)
        s.press()
        for point in moves:
            s.move(*point)
        s.release()
        position = self.probe.pos()
        if direction > 0 and position < before or direction < 0 and position > before \
                or direction == 0 and position != before:
            raise self.diverged("pos", "the slider moved the wrong way for a drag by %+d from %d" % (direction, before),
                                "%s %d" % ({1: "at least", -1: "at most", 0: "exactly"}[(direction > 0) - (direction < 0)],
                                           before), position)
        self.model.slider_released(position)

    def do_drag(self, offsets):
        x, y = self.s.thumb()
        self.slider_by_mouse((x, y), [(x, y + d) for d in offsets], offsets[-1])

    def focus_slider(self):
        """The keys and the wheel go to the slider once it has the focus: a click
        on its thumb gives it that (and, as any release of the slider, applies
        its alpha), unless it has it already."""
        if not self.model.focus_on_slider:
            self.slider_by_mouse(self.s.thumb(), [], 0)
        focus = self.probe.focus()
        if focus != ALPHA_TRACK:
            raise self.diverged("focus", "the keyboard focus", ALPHA_TRACK, focus)

    def do_keys(self, names):
        self.focus_slider()
        for name in names:
            self.s.key(name)
        self.model.keys(names)

    def do_wheel(self, notches):
        self.focus_slider()
        self.s.move_surely(*self.probe.centre(ALPHA_TRACK))
        self.s.wheel(notches)
        self.model.wheel(notches)

    def do_box(self):
        s = self.s
        s.press_button(CHECK_GDIP)
        self.model.open_box()
        s.wait_until(lambda: len(self.probe.boxes()) >= self.model.boxes, "version box %d to open" % self.model.boxes)
        s.settle()
        boxes = self.probe.boxes()
        texts = [box["text"] for box in boxes]
        if any(text != self.version for text in texts):
            raise self.diverged("box text", "the version boxes' texts", [self.version] * len(texts), texts)
        # Every box this session opens must lie clear of the dialog, or the
        # model's input would land on the box.
        dialog = self.probe.window(0)
        for box in boxes:
            bl, bt, br, bb = box["rect"]
            if bl < dialog[2] and br > dialog[0] and bt < dialog[3] and bb > dialog[1]:
                raise Failure("a version box covers the dialog %s" % (dialog,), "clear of the dialog", box["rect"],
                              kind="harness", shot=s.failure_shot())

    def do_ok(self):
        boxes = self.probe.boxes()
        if not boxes:
            self.model.close_box()
            return
        before = len(boxes)
        self.s.click(*boxes[-1]["ok"])
        self.model.close_box()
        self.s.wait_until(lambda: len(self.probe.boxes()) < before, "a version box to close")
        self.s.settle()

    # The end: what the screen shows -------------------------------------------

    def check_screen(self):
        """The canvas's pixels on screen against the model's words over white;
        each bitmap pixel shows within one screen pixel of where the stretch
        puts it (Wine's sampling), and each screen pixel shows a bitmap pixel
        within one of where it comes from."""
        c = self.s.canvas
        colours = {w: model.over_white(w) for w in set(self.model.words)}
        expected = [colours[w] for w in self.model.words]
        # bitmap -> screen and screen -> bitmap, along x and along y
        shown_x, shown_y = ([c.shown_along(b, axis) for b in range(size)] for axis, size in ((0, c.width), (1, c.height)))
        source_x, source_y = ([c.source_along(p, axis) for p in range(size)]
                              for axis, size in ((0, c.width), (1, c.height)))

        def close(a, b):
            return abs(a[0] - b[0]) <= SCREEN_TOLERANCE and abs(a[1] - b[1]) <= SCREEN_TOLERANCE \
                and abs(a[2] - b[2]) <= SCREEN_TOLERANCE

        def faults(shot):
            """Every fault as a Miss, the bitmap point named in its how."""
            out = []
            for by in range(c.height):
                sy = shown_y[by]
                if sy >= c.height:
                    continue
                for bx in range(c.width):
                    sx = shown_x[bx]
                    if sx >= c.width:
                        continue
                    want = expected[by * c.width + bx]
                    if close(shot.pixel(c.left + sx, c.top + sy), want):
                        continue
                    if not any(close(p, want) for p in shot.neighbourhood(c.left + sx, c.top + sy)):
                        out.append(Miss((c.left + sx, c.top + sy), shot.pixel(c.left + sx, c.top + sy), want,
                                        "bitmap point (%d, %d), word %s, over white, within %d per channel and "
                                        "one pixel" % (bx, by, fmt(self.model.words[by * c.width + bx]),
                                                       SCREEN_TOLERANCE)))
            for sy in range(c.height):
                for sx in range(c.width):
                    got = shot.pixel(c.left + sx, c.top + sy)
                    bx, by = source_x[sx], source_y[sy]
                    if close(got, expected[by * c.width + bx]):
                        continue
                    near = [expected[yy * c.width + xx]
                            for yy in range(max(0, by - 1), min(c.height, by + 2))
                            for xx in range(max(0, bx - 1), min(c.width, bx + 2))]
                    if not any(close(got, e) for e in near):
                        out.append(Miss((c.left + sx, c.top + sy), got, expected[by * c.width + bx],
                                        "what some bitmap pixel within one of (%d, %d) gives" % (bx, by)))
            return out

        deadline = time.monotonic() + CHECK_TIMEOUT
        while True:
            shot = grab()
            wrong = faults(shot)
            if not wrong or time.monotonic() >= deadline:
                break
            time.sleep(0.1)
        path = self.s.save("end", shot)
        if wrong:
            first = wrong[0]
            failure = self.diverged("screen", "%d canvas pixels on screen differ from the model's words over white; "
                                    "the first" % len(wrong), first.expected, first.seen,
                                    at="screen pixel %s" % (first.at,), shot=path)
            failure.note = first.how + "".join("; then %r" % m for m in wrong[1:4])
            raise failure

    # One session --------------------------------------------------------------

    def run(self, actions, name):
        """Runs the actions in a fresh program; raises a Failure at the first
        step at which the program and the model part (its index: the action
        after which it showed, len(actions) for the end)."""
        self.model = Model()
        self.index, self.action = -1, ["start"]
        s = Session(self.probe, name=name, keep_shots=self.keep_shots)
        self.s = s
        try:
            try:
                s.start()
            except Failure as failure:
                failure.kind = failure.kind or "start"
                raise
            self.free = self.probe.clip()
            # What the box should show: the file version of the gdiplus.dll
            # that the probe, of the same architecture, finds.
            self.version = self.probe.version("gdiplus.dll")
            if (s.canvas.width, s.canvas.height) != (model.WIDTH, model.HEIGHT):
                raise Failure("the canvas client's size", (model.WIDTH, model.HEIGHT), (s.canvas.width, s.canvas.height),
                              kind="harness")
            for index, action in enumerate(actions):
                self.index, self.action = index, action
                try:
                    self.do(action)
                except Failure as failure:
                    if failure.kind is None:  # a wait that timed out
                        failure.kind = "stuck"
                        failure.what = "during %s: %s" % (where(index, action)[len("after "):], failure.what)
                    failure.index = index
                    raise
                self.counts["actions"] += 1
                self.check_state()
                # A box leaves the canvas as it was, too.
                if action[0] in ("stroke", "box", "ok"):
                    self.check_words()
            end = len(actions)
            self.index, self.action = end, ["end"]
            while self.model.boxes:
                self.do_ok()
            self.check_state()
            self.check_words()
            self.check_screen()
        except Failure as failure:
            if failure.index is None:
                failure.index = self.index
            raise
        finally:
            s.end()


# --------------------------------------------------------------------------
# Shrinking: the smallest session that still diverges in the same way.


def shrink(actions, divergence, attempt, budget_seconds):
    """Cuts actions down while attempt(candidate) gives a divergence of the same
    kind: drops what follows the divergence, then runs of actions (halves down
    to single ones), then the points of each stroke, keys and moves of each
    drag, then moves the points halfway towards the canvas's corner (0, 0),
    again and again. Returns (actions, divergence, tries)."""
    deadline = time.monotonic() + budget_seconds
    tries = 0

    def still(candidate):
        nonlocal tries
        if time.monotonic() >= deadline:
            return None
        tries += 1
        found = attempt(candidate)
        return found if found is not None and found.kind == divergence.kind else None

    def cut(found, candidate):
        return candidate[:found.index + 1] if found.index < len(candidate) else candidate

    best = cut(divergence, actions)
    chunk = max(1, len(best) // 2)
    while chunk >= 1 and time.monotonic() < deadline:
        start = 0
        while start < len(best):
            candidate = best[:start] + best[start + chunk:]
            found = still(candidate) if candidate else None
            if found is not None:
                best, divergence = cut(found, candidate), found
            else:
                start += chunk
        chunk //= 2
    # The lists inside actions: a stroke's points, keys, a drag's moves.
    i = 0
    while i < len(best):
        if best[i][0] in ("stroke", "keys", "drag"):
            j = len(best[i][1]) - 1
            while i < len(best) and j >= (1 if best[i][0] == "stroke" else 0) and len(best[i][1]) > 1:
                candidate = best[:i] + [[best[i][0], best[i][1][:j] + best[i][1][j + 1:]]] + best[i + 1:]
                found = still(candidate)
                if found is not None:
                    best, divergence = cut(found, candidate), found
                j -= 1
        i += 1
    # A stroke's points towards the canvas's corner (0, 0).
    i = 0
    while i < len(best):
        if best[i][0] == "stroke":
            for j in range(len(best[i][1])):
                while i < len(best):
                    x, y = best[i][1][j]
                    nearer = [int(x / 2), int(y / 2)]
                    if nearer == [x, y]:
                        break
                    points = [list(p) for p in best[i][1]]
                    points[j] = nearer
                    candidate = best[:i] + [["stroke", points]] + best[i + 1:]
                    found = still(candidate)
                    if found is None:
                        break
                    best, divergence = cut(found, candidate), found
                if i >= len(best):
                    break
        i += 1
    return best, divergence, tries


# --------------------------------------------------------------------------


def parse_seeds(args):
    if args.replay:
        return []
    if args.seeds:
        seeds = []
        for item in args.seeds.split(","):
            seeds.append(fresh_seed() if item.strip() == "fresh" else int(item))
        return seeds
    start = args.seed if args.seed is not None else fresh_seed()
    return [start + i for i in range(args.sessions)]


def fresh_seed():
    return int.from_bytes(os.urandom(4), "little")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the cross build tree, with its Wine session started")
    parser.add_argument("--exe", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--shots", required=True, help="where screenshots and shrunk sessions are kept")
    parser.add_argument("--loader", default="wine")
    parser.add_argument("--scale", type=int, choices=sorted(SCALES), default=100,
                        help="the display scale of the session's prefix, in per cent (default 100: 96 DPI)")
    parser.add_argument("--seed", type=int, help="the first session's seed (default: drawn afresh)")
    parser.add_argument("--sessions", type=int, default=1, help="how many sessions (default 1)")
    parser.add_argument("--actions", type=int, default=30, help="actions per session (default 30)")
    parser.add_argument("--seeds", help="comma-separated seeds instead; \"fresh\" draws one")
    parser.add_argument("--replay", help="runs the session saved in this JSON file instead")
    parser.add_argument("--no-shrink", action="store_true", help="report a divergence without shrinking it")
    parser.add_argument("--keep-going", action="store_true",
                        help="run every session and report each divergence (default: stop at the first)")
    parser.add_argument("--shrink-minutes", type=float, default=15.0, help="time allowed for shrinking (default 15)")
    parser.add_argument("--replay-command", default="tests/e2e/sessions.py ... --replay",
                        help="the command printed for replaying a shrunk session")
    args = parser.parse_args(argv)
    if args.sessions < 1 or args.actions < 1:
        parser.error("--sessions and --actions must be at least 1")
    global PALETTE_SIZE
    model.use_scale(SCALES[args.scale])
    PALETTE_SIZE = model.PALETTE_SIZE

    harness.configure(build=args.build, exe=args.exe, probe=args.probe, shots=args.shots, loader=args.loader)
    if not os.path.exists(harness.session_env_path()):
        print("sessions: no Wine session runs for %s (no %s; tools/wine-session.sh start %s starts it)"
              % (args.build, harness.session_env_path(), args.build), file=sys.stderr)
        return 1

    def stop(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)

    if args.replay:
        with open(args.replay) as f:
            saved = json.load(f)
        plan = [(saved.get("seed"), saved["actions"])]
    else:
        plan = [(seed, None) for seed in parse_seeds(args)]
        seeds = [s for s, _ in plan]
        if len(seeds) > 4 and seeds == list(range(seeds[0], seeds[0] + len(seeds))):
            shown = "%d .. %d" % (seeds[0], seeds[-1])
        else:
            shown = ", ".join(str(s) for s in seeds)
        print("seeds: %s (%d actions each)" % (shown, args.actions), flush=True)

    probe = Probe()
    runner = Runner(probe)
    divergences = 0
    sessions = 0
    unrun = 0
    began = time.monotonic()
    try:
        for number, (seed, actions) in enumerate(plan, 1):
            actions = actions if actions is not None else generate(seed, args.actions)
            name = "session-%s" % seed
            started = time.monotonic()
            try:
                runner.run(actions, name)
                sessions += 1
                print("session %d/%d seed %s: %d actions, ok (%.1f s)"
                      % (number, len(plan), seed, len(actions), time.monotonic() - started), flush=True)
            except Failure as found:
                if found.kind in UNRUN:
                    # Not a finding about the program, but a session left unchecked.
                    unrun += 1
                    print("session %d/%d seed %s COULD NOT RUN: %s" % (number, len(plan), seed, found), flush=True)
                    continue
                sessions += 1
                divergences += 1
                print("session %d/%d seed %s DIVERGED %s" % (number, len(plan), seed, found), flush=True)
                report(runner, seed, actions, found, args)
                if not args.keep_going and number < len(plan):
                    print("stopped at the first divergence: %d of %d sessions not run (--keep-going runs them all)"
                          % (len(plan) - number, len(plan)), flush=True)
                    break
    except KeyboardInterrupt:
        print("interrupted", file=sys.stderr, flush=True)
        return 130
    finally:
        try:
            xinput.release()
        finally:
            probe.close()
    c = runner.counts
    print("summary: %d sessions, %d actions, %d strokes, %d words compared, %d divergences%s (%.0f s)"
          % (sessions, c["actions"], c["strokes"], c["words"], divergences,
             ", %d sessions could not run" % unrun if unrun else "", time.monotonic() - began), flush=True)
    return 1 if divergences or unrun else 0


def report(runner, seed, actions, found, args):
    shots = harness.CONFIG["shots"]
    if args.no_shrink:
        small, divergence, tries = actions[:found.index + 1], found, 0
    else:
        print("shrinking %d actions (at most %.0f min, a fresh program a try) ..."
              % (found.index + 1, args.shrink_minutes), flush=True)
        counts = dict(runner.counts)
        trial = [0]

        def attempt(candidate):
            trial[0] += 1
            try:
                runner.run(candidate, "session-%s-shrink-%d" % (seed, trial[0]))
            except Failure as d:
                return None if d.kind in UNRUN else d
            return None

        runner.keep_shots = False
        small, divergence, tries = shrink(actions, found, attempt, args.shrink_minutes * 60)
        runner.keep_shots = True
        runner.counts = counts
        # Once more, with its screenshots kept.
        final = attempt(small)
        divergence = final or divergence
    path = os.path.join(shots, "session-%s-shrunk.json" % seed)
    with open(path, "w") as f:
        json.dump({"seed": seed, "actions": small}, f, indent=1)
    print("shrunk to %d actions (%d points) in %d tries; it diverges with: %s"
          % (len(small), sum(len(a[1]) for a in small if a[0] == "stroke"), tries, divergence))
    for i, action in enumerate(small, 1):
        print("  %2d. %s" % (i, describe(action)))
    print("replay: %s %s" % (args.replay_command, path))
    if divergence.shot:
        print("screenshot: %s" % divergence.shot, flush=True)


if __name__ == "__main__":
    sys.exit(main())
