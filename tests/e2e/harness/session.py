"""One session of the program under test, from its start to its end: the
GdipLintrove process in the tree's Wine session, the probe that reads it, the
dialog given the X focus (as a window manager would at a click), real input that waits until the program has handled
it, reads of its state, the judgement of what it holds and shows (with the
screenshot of a failure kept), and the end of everything it started.

Every e2e test, the random sessions, the picture guide and the README's
screenshot drive the program through a Session.

The one way the suite knows that input has arrived: after each input, the
probe's hook asks the program's GUI thread what input is still waiting in its
queue, until the answer is "none" twice in a row (an X event on its way in
when the first answer left has then landed too).
"""

import os
import subprocess

from . import xinput
from .canvas import Canvas
from .config import CONFIG, STARTUP_TIMEOUT, STEP_TIMEOUT, oracle, session_env
from .control_ids import ALPHA_EDIT, ALPHA_TRACK, CHECK_GDIP, PALETTE
from .judge import Failure, expect, poll, wait_for, wait_until
from .probe import Probe
from .screen import BLACK, WHITE, Miss, grab, off


class Program:
    """One GdipLintrove process under Wine, started from workdir (the folder
    of exe, which holds Cursors\\, unless told otherwise). What it and Wine for
    it write goes to log_path, made anew at each start and removed at the stop
    when empty."""

    def __init__(self, probe, exe, workdir, log_path):
        self.probe = probe
        self.exe = exe
        self.workdir = workdir
        self.log_path = log_path
        self.process = None
        self.log = None

    def start(self):
        wait_until(lambda: not self.probe.exists(), timeout=STARTUP_TIMEOUT,
                   what="no GdipLintrove dialog left from before", kind="harness")
        os.makedirs(os.path.dirname(self.log_path), exist_ok=True)
        self.log = open(self.log_path, "wb")
        # Wine's error messages kept in the log, which a failure shows: a start
        # that ends before the dialog shows says nothing of itself.
        env = dict(session_env(), WINEDEBUG="fixme-all")
        self.process = subprocess.Popen([CONFIG["loader"], os.path.basename(self.exe)], cwd=self.workdir,
                                        env=env, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        # The dialog window exists a moment before its controls do.
        try:
            wait_until(lambda: self.probe.ask("client %d" % PALETTE) != "none" or not self.running(),
                       timeout=STARTUP_TIMEOUT, what="the dialog \"GDIPlus Lintrove\" and its controls")
            if not self.running():
                raise Failure("GdipLintrove ended before its dialog showed")
            xinput.focus_dialog_window(self.process.pid)
        except Failure as failure:
            failure.note = self.output()
            raise

    def output(self):
        """What a failure message says of the process: its exit code if it has
        ended, the Wine session it ran in, and where its output is, with the
        end of it."""
        code = self.process.poll() if self.process else None
        said = "GdipLintrove still runs" if code is None else "GdipLintrove exited with code %d" % code
        try:
            env = session_env()
            said += " (Wine session: prefix %s, display %s)" % (env["WINEPREFIX"], env["DISPLAY"])
        except (OSError, RuntimeError):
            pass
        if self.log:
            self.log.flush()
        try:
            with open(self.log_path, "rb") as f:
                tail = f.read()[-2000:].decode("utf-8", "replace").strip()
        except (OSError, TypeError):
            return said
        return "%s; its output (%s): %s" % (said, self.log_path, tail or "none")

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout=STARTUP_TIMEOUT):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("GdipLintrove did not exit within %.0f s" % timeout, note=self.output())

    def stop(self):
        """Ends the process if it still runs, and waits until its dialog is
        gone; an empty log goes with it."""
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.log:
            self.log.close()
            self.log = None
            if os.path.getsize(self.log_path) == 0:
                os.remove(self.log_path)
        # A probe that has ended (a run interrupted, say) has failed its ask
        # already, and cannot be asked whether the dialog has gone.
        if self.probe.process.poll() is None:
            wait_until(lambda: not self.probe.exists(), timeout=STARTUP_TIMEOUT, what="the dialog to go")


class Session:
    """The program from its start to its end, with the probe (its own, or one
    shared by several sessions), real input and the judgement of what the
    program holds and shows. name names its screenshots (NAME.STAGE.png) and
    the program's log (NAME.program.log), kept in CONFIG["shots"]; with
    keep_shots False it keeps no screenshot."""

    def __init__(self, probe=None, name="session", exe=None, workdir=None, activate=False, keep_shots=True):
        self.own_probe = probe is None
        self.probe = probe
        self.name = name
        self.exe = exe or CONFIG["exe"]
        self.workdir = workdir or os.path.dirname(self.exe)
        self.activate_dialog = activate
        self.keep_shots = keep_shots
        self.program = None
        self.canvas = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.end()

    # The lifecycle -------------------------------------------------------------

    def start(self):
        """Starts the program, waits for its first paint, gives its dialog the
        focus (and with activate, the active caption too)."""
        if self.probe is None:
            self.probe = Probe()
        self.program = Program(self.probe, self.exe, self.workdir,
                               os.path.join(CONFIG["shots"], self.name + ".program.log"))
        self.program.start()
        self.canvas = Canvas(self.probe)
        self.wait_painted()
        if self.activate_dialog:
            self.activate()
        return self

    def end(self):
        """Lets go of the button, ends the program and, if it is the session's
        own, the probe."""
        try:
            xinput.release()  # a failed step may leave the button down
        except Failure:
            pass
        finally:
            try:
                if self.program is not None:
                    self.program.stop()
            finally:
                if self.own_probe and self.probe is not None:
                    self.probe.close()

    def wait_painted(self):
        """Until the canvas shows white and the palette its black and white corners."""
        pl, pt, pw, ph = self.probe.client(PALETTE)
        c = self.canvas
        marks = [(c.shown_at(c.width // 2, c.height // 2), WHITE), (c.shown_at(2, 2), WHITE),
                 ((pl + pw // 24, pt + ph // 24), BLACK), ((pl + pw - pw // 24, pt + ph // 24), WHITE)]

        def painted(shot):
            for at, colour in marks:
                if shot.pixel(*at) != colour:
                    return Miss(at, shot.pixel(*at), colour)
            return None

        self.expect_screen(painted, "a white canvas and a painted palette after the start", "startup",
                           timeout=STARTUP_TIMEOUT, keep=False)

    def activate(self):
        """Makes the dialog the active window, its caption painted so, with real
        input only. Without a window manager Wine paints a dialog that shows
        itself while it is made with an inactive caption, although it is
        active, until it has lost the activation once: the "Check GDI+" box
        takes it, and a click on the dialog's own background gives it back."""
        caption = self.caption_point()
        before = grab().pixel(*caption)
        self.press_button(CHECK_GDIP)
        (box,) = self.wait_boxes(1)
        self.click(*box["ok"])
        self.wait_boxes(0)
        self.focus_dialog()
        self.expect_screen(lambda shot: None if shot.pixel(*caption) != before
                           else Miss(caption, before, "another colour than the inactive caption's"),
                           "the active caption", "activated", keep=False)

    # Input: each call returns once the program has handled it -------------------

    def settle(self):
        """Waits until the program's GUI thread has handled every mouse and key
        message that reached it."""
        def quiet():
            return self.probe.queued() in (0, None) and self.probe.queued() in (0, None)

        wait_until(quiet, timeout=STEP_TIMEOUT, interval=0.005,
                   what="the program to handle its input (the probe's queued input 0 twice)", shot=self.failure_shot)

    def move(self, x, y):
        xinput.move(x, y)
        self.settle()

    def move_surely(self, x, y):
        xinput.move_surely(x, y)
        self.settle()

    def press(self):
        xinput.press()
        self.settle()

    def release(self):
        xinput.release()
        self.settle()

    def click(self, x, y):
        xinput.click_at(x, y)
        self.settle()

    def key(self, name):
        xinput.key(name)
        self.settle()

    def type_text(self, text):
        xinput.type_text(text)
        self.settle()

    def wheel(self, notches):
        xinput.wheel(notches)
        self.settle()

    def press_button(self, control_id):
        self.click(*self.probe.centre(control_id))

    def focus_dialog(self):
        """A click on the dialog's own background: it gives the dialog the X
        focus and touches no control."""
        self.click(*self.neutral_point())

    def pick(self, column, row):
        """Clicks palette cell (column, row) and waits until the colour slot holds its swatch."""
        self.click(*self.swatch_point(column, row))
        self.expect_soon(lambda: self.probe.slot() & 0xFFFFFF, oracle.swatch_word(column, row) & 0xFFFFFF,
                         "the colour slot's red, green and blue after a pick", at="palette cell %s" % ((column, row),))

    def draw(self, points, hold=False, shown=False):
        """A stroke through bitmap points: a press at the first, one pointer
        warp per further point, each handled before the next; then the release
        unless hold. With shown, also waits after each until the new point
        shows on the screen, so that each move has had its repaint."""
        c = self.canvas
        xinput.move_surely(*c.pointer(*points[0]))
        self.press()
        for i, point in enumerate(points):
            if i > 0:
                self.move(*c.pointer(*point))
            if shown:
                self.expect_screen(off([c.shown_at(*point)], WHITE, 24), "stroke point %d, bitmap %s" % (i, point),
                                   "stroke-point-%d" % i, keep=False)
        if not hold:
            self.end_stroke()

    def end_stroke(self):
        """Releases the button and waits until the cursor is free again: Wine
        lifts its X pointer grab a moment after the program's ClipCursor(NULL),
        and a press in that moment can be lost."""
        self.release()
        wait_until(lambda: self.probe.clip() != self.canvas.confinement, what="the canvas to free the cursor",
                   shot=self.failure_shot)
        self.move_surely(*self.canvas.outside)

    # Places ---------------------------------------------------------------------

    def caption_point(self):
        """A screen point in the middle of the dialog's caption, clear of its title and buttons."""
        left, top, right, _ = self.probe.window(0)
        _, client_top, _, _ = self.probe.client(0)
        return (left + right) // 2, (top + client_top) // 2

    def neutral_point(self):
        """A point on the dialog's own background, right of "Check GDI+"."""
        left, top, right, bottom = self.probe.window(CHECK_GDIP)
        dl, dt, dw, dh = self.probe.client(0)
        return (right + dl + dw) // 2, (top + bottom) // 2

    def swatch_point(self, column, row):
        """The screen point at the centre of the block that palette cell
        (column, row) shows as: the 12 x 12 swatches stretched over the
        control's client area, 16 pixels a cell at 96 DPI."""
        left, top, width, height = self.probe.client(PALETTE)
        return (left + (2 * column + 1) * width // (2 * oracle.SWATCH_COLUMNS),
                top + (2 * row + 1) * height // (2 * oracle.SWATCH_ROWS))

    def thumb(self):
        """The centre of the slider's thumb, found on screen: the rows of the
        slider much wider than its channel."""
        left, top, right, bottom = self.probe.window(ALPHA_TRACK)
        shot = grab()
        rows = []
        for y in range(top, bottom):
            whites = [x for x in range(left, right) if shot.pixel(x, y) == WHITE]
            if len(whites) >= (right - left) // 2:
                rows.append((y, whites))
        if not rows:
            raise Failure("no thumb found on the slider: no row of it at least half white",
                          at="the slider's window %s" % ((left, top, right, bottom),), shot=self.save("no-thumb", shot),
                          kind="harness")
        xs = rows[len(rows) // 2][1]
        return (min(xs) + max(xs)) // 2, (rows[0][0] + rows[-1][0]) // 2

    # Reads ------------------------------------------------------------------------

    def field(self):
        return self.probe.text(ALPHA_EDIT)

    def state(self):
        """The colour slot, the slider, the field and the number of version boxes."""
        return {"slot": self.probe.slot(), "pos": self.probe.pos(), "field": self.field(),
                "boxes": len(self.probe.boxes())}

    def wait_boxes(self, count):
        """Waits until exactly count "GDIPlus version" boxes are open; returns them."""
        found = []

        def counted():
            found[:] = self.probe.boxes()
            return len(found)

        wait_for(counted, count, "the number of open \"GDIPlus version\" boxes", shot=self.failure_shot)
        return list(found)

    # Judgement ----------------------------------------------------------------------

    def shot_name(self, stage):
        return "%s.%s" % (self.name, stage)

    def dialog_crop(self):
        """The whole dialog, with the frame that Wine draws as Windows does."""
        try:
            return self.probe.window(0)
        except Failure:
            return None

    def save(self, stage, shot=None, whole_screen=False):
        """Keeps a screenshot (this moment's, unless given) as NAME.STAGE.png,
        cropped to the dialog unless whole_screen; its path, or None when the
        session keeps none."""
        if not self.keep_shots:
            return None
        shot = shot or grab()
        return shot.save(self.shot_name(stage), crop=None if whole_screen else self.dialog_crop())

    def failure_shot(self):
        """The screenshot of a failure, taken when it happens."""
        try:
            return self.save("failed")
        except Failure:
            return None  # the screen itself has gone

    def expect(self, seen, expected, what, at=None, kind=None):
        """Fails unless seen equals expected, with the screenshot of this moment."""
        return expect(seen, expected, what, at=at, shot=self.failure_shot, kind=kind)

    def expect_soon(self, read, expected, what, at=None, timeout=STEP_TIMEOUT, kind=None):
        """Polls read() until it gives expected; fails with the last value read."""
        return wait_for(read, expected, what, at=at, timeout=timeout, shot=self.failure_shot, kind=kind)

    def wait_until(self, condition, what, timeout=STEP_TIMEOUT, kind=None):
        return wait_until(condition, what, timeout=timeout, shot=self.failure_shot, kind=kind)

    def expect_screen(self, check, what, stage="screen", timeout=STEP_TIMEOUT, whole_screen=False, keep=True):
        """Grabs the screen until check(shot) gives no Miss, and returns that
        shot; keeps it as the check's screenshot (with keep; a failure's is
        always kept). Fails naming the pixel, its colour and the colour wanted."""
        def look():
            shot = grab()
            return shot, check(shot)

        (shot, miss), _ = poll(look, lambda looked: looked[1] is None, timeout)
        if miss is None:
            if keep:
                self.save(stage, shot, whole_screen)
            return shot
        path = self.save(stage, shot, whole_screen)
        raise Failure("the screen never showed %s (waited %g s)" % (what, timeout), miss.expected, miss.seen,
                      at="screen pixel %s" % (miss.at,), note=miss.how, shot=path)

