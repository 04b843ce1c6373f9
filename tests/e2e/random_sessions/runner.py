"""Running a session against the program: real input, and after every step the
program's state, stored words and, at the end, its screen against the model."""

import harness
import model
from harness import ALPHA_TRACK, CHECK_GDIP, PALETTE, Failure, Miss, Session, fmt, grab, poll, xinput
from model import Model

from .generator import PRESET_IDS, describe

SCREEN_TOLERANCE = 2  # per channel, as the alpha guide allows
CHECK_TIMEOUT = 8.0  # how long a read may take to come to what the model says

# A Failure of one of these kinds is not a finding about the program: the
# session could not be run as generated, or the program not started.
UNRUN = ("harness", "start")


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
        got, held = poll(self.read_state, lambda state: state == expected, CHECK_TIMEOUT, interval=0.02)
        if held:
            return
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
        got, held = poll(self.probe.clip, lambda clip: clip == expected, CHECK_TIMEOUT, interval=0.02)
        if not held:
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
            xinput.click()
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
        if direction > 0 and position < before or direction < 0 and position > before:
            raise self.diverged("pos", "the slider moved the wrong way for a drag by %+d from %d" % (direction, before),
                                "%s %d" % ("at least" if direction > 0 else "at most", before), position)
        if direction == 0:
            # A drag that ends where it began leaves the slider at the
            # trackbar's reading of the press point's row: a move that reaches
            # it while it holds the capture (the drag's own, or the one Wine
            # sends at the press) sets the position the row stands for, which
            # can be off from the thumb's own by the rounding of one row. Its
            # track, more than half its height in the program's own pixels,
            # spans at most 2 * 255 / height positions a row.
            height = self.probe.size(ALPHA_TRACK)[1]
            rounding = -(-2 * 255 // height)
            if abs(position - before) > rounding:
                raise self.diverged("pos", "the slider moved for a drag by +0 from %d" % before,
                                    "within %d of %d (one row of the track)" % (rounding, before), position)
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

        def look():
            shot = grab()
            return shot, faults(shot)

        (shot, wrong), _ = poll(look, lambda looked: not looked[1], CHECK_TIMEOUT, interval=0.1)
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
