"""What the end-to-end tests stand on: the Wine session, the program under test,
the probe that reads it from outside, real X input and screenshots.

Everything waits for a condition with a deadline instead of sleeping a fixed
time: the machine may be loaded, and Wine answers when it answers.
"""

import collections
import os
import queue
import re
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time
import unittest
import zlib

from swatch_rules import swatch_word

# Set by run_e2e.py before any test runs.
CONFIG = {
    "build": None,  # the cross build tree, holding wine/prefix and wine/session.env
    "loader": "wine",  # Wine's loader for the tree's programs: wine (PE32) or wine64 (PE32+)
    "exe": None,  # GdipLintrove.exe
    "probe": None,  # lintrove_probe.exe
    "shots": None,  # where every screenshot a check looks at is kept
    "archive": None,  # the tree's release archive (test_archive)
}

# Control ids of the main dialog.
CANVAS = 1001
CHECK_GDIP = 1002
ALPHA_GROUP = 1003
ALPHA_TRACK = 1004
ALPHA_EDIT = 1005
OPQ = 1006
PCT50 = 1007
PCT75 = 1008
PCT25 = 1009
TRNS = 1010
PALETTE = 1014

# The canvas shows its bitmap stretched into this fixed rectangle, whatever its size.
PAINT_SIZE = 384

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)

STARTUP_TIMEOUT = 60.0
STEP_TIMEOUT = 20.0


def session_env():
    """The environment of the session's Wine (its prefix, Wine's settings, its Xvfb
    as DISPLAY), as tools/wine-session.sh wrote it into session.env."""
    path = os.path.join(CONFIG["build"], "wine", "session.env")
    written = {}
    with open(path) as f:
        for line in f:
            words = shlex.split(line)
            if len(words) == 2 and words[0] == "export" and "=" in words[1]:
                name, value = words[1].split("=", 1)
                written[name] = value
    for name in ("WINEPREFIX", "DISPLAY"):
        if not written.get(name):
            raise RuntimeError("no %s in %s" % (name, path))
    return dict(os.environ, **written)


def wait_until(condition, timeout=STEP_TIMEOUT, interval=0.05, what="condition"):
    """Polls condition() until it gives a true value, and returns that value.
    On timeout raises AssertionError naming what was awaited and the last value."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = condition()
        if last:
            return last
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %.0f s waiting for %s (last: %r)" % (timeout, what, last))
        time.sleep(interval)


def end_on_sigterm():
    """Makes SIGTERM end a script as Ctrl-C does, through every cleanup on the
    way out: the program and the probe stopped, scratch folders removed."""
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))


# --------------------------------------------------------------------------
# The probe: one long-running lintrove_probe.exe answering one line per command.


class Probe:
    """Each command goes out with a tag of its own, a number the probe puts
    before its answer: an answer that comes after its ask timed out is known by
    its older tag and dropped, never taken for the answer to a later ask. What
    the probe (and Wine for it) writes to stderr is kept for the failure
    messages."""

    STDERR_LINES = 40  # the last lines of stderr that a failure message shows

    def __init__(self):
        self.process = subprocess.Popen(
            [CONFIG["loader"], CONFIG["probe"]],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            env=session_env(),
            text=True,
            encoding="utf-8",
            errors="replace",
            bufsize=1,
        )
        self.lines = queue.Queue()
        self.errors = collections.deque(maxlen=self.STDERR_LINES)
        self.tag = 0
        threading.Thread(target=self._read, daemon=True).start()
        self.error_reader = threading.Thread(target=self._read_errors, daemon=True)
        self.error_reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\r\n"))
        self.lines.put(None)

    def _read_errors(self):
        for line in self.process.stderr:
            self.errors.append(line.rstrip("\r\n"))

    def ask(self, command, timeout=STARTUP_TIMEOUT):
        self.tag += 1
        tag = str(self.tag)
        try:
            self.process.stdin.write("%s %s\n" % (tag, command))
            self.process.stdin.flush()
        except OSError as error:
            raise AssertionError(self._failure("the probe could not be asked %r (%s)" % (command, error)))
        deadline = time.monotonic() + timeout
        while True:
            try:
                answer = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise AssertionError(self._failure("the probe did not answer %r within %g s" % (command, timeout)))
            if answer is None:
                self.lines.put(None)  # every later ask ends here too
                try:
                    self.process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    pass
                raise AssertionError(self._failure("the probe ended while asked %r" % command))
            answered, _, text = answer.partition(" ")
            if answered == tag:
                return text
            if not answered.isdigit() or int(answered) > self.tag:
                raise AssertionError(self._failure("the probe answered %r to %r, tagged %s: expected the tag %s"
                                                   % (answer, command, answered, tag)))
            # The late answer to an earlier ask, which has failed already.

    def _failure(self, message):
        """message, with the probe's exit code if it has ended and the end of its stderr."""
        code = self.process.poll()
        if code is not None:
            message += "; the probe exited with code %d" % code
            self.error_reader.join(timeout=5)
        errors = list(self.errors)
        if errors:
            return message + "; its stderr ends:\n  " + "\n  ".join(errors)
        return message + "; it wrote nothing to stderr"

    def close(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.close()
                self.process.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()

    # Typed reads -----------------------------------------------------------

    def exists(self):
        return self.ask("exists") == "1"

    def dialog_pid(self):
        answer = self.ask("dialog")
        return None if answer == "none" else int(answer.split()[1])

    def window(self, control_id):
        """Screen rectangle (left, top, right, bottom) of a control; 0 is the dialog."""
        return tuple(int(v) for v in self._known(self.ask("window %d" % control_id)).split())

    def client(self, control_id):
        """Client area on screen: (left, top, width, height)."""
        return tuple(int(v) for v in self._known(self.ask("client %d" % control_id)).split())

    def centre(self, control_id):
        left, top, right, bottom = self.window(control_id)
        return (left + right) // 2, (top + bottom) // 2

    def slot(self):
        return int(self._known(self.ask("slot")), 16)

    def pos(self):
        return int(self._known(self.ask("pos")))

    def text(self, control_id):
        return self.ask("text %d" % control_id)

    def focus(self):
        answer = self.ask("focus")
        return answer if answer in ("none", "box") else int(answer)

    def clip(self):
        """The rectangle (left, top, right, bottom) that confines the cursor."""
        return tuple(int(v) for v in self.ask("clip").split())

    def menus(self):
        return int(self.ask("menus"))

    def boxes(self):
        """The open "GDIPlus version" boxes: dicts of hwnd, ok (centre), rect, text."""
        parts = self.ask("boxes").split(" | ")
        boxes = []
        for part in parts[1:]:
            fields = part.split(" ", 7)
            boxes.append({
                "hwnd": int(fields[0]),
                "ok": (int(fields[1]), int(fields[2])),
                "rect": tuple(int(v) for v in fields[3:7]),
                "text": fields[7] if len(fields) > 7 else "",
            })
        if int(parts[0]) != len(boxes):
            raise AssertionError("malformed boxes answer: %r" % parts)
        return boxes

    def version(self, file_name):
        return self.ask("version " + file_name)

    def hit(self, x, y):
        """The dialog's WM_NCHITTEST answer for a screen point."""
        return int(self._known(self.ask("hit %d %d" % (x, y))))

    def words(self, points):
        """The colour words stored at bitmap points [(x, y), ...] of the canvas,
        read on the program's own thread by the probe's hook DLL."""
        words = []
        for start in range(0, len(points), 1024):
            chunk = points[start:start + 1024]
            answer = self._known(self.ask("word " + " ".join("%d %d" % p for p in chunk)))
            words += [int(w, 16) for w in answer.split()]
        return words

    def word(self, x, y):
        return self.words([(x, y)])[0]

    def bitmap(self):
        """The canvas bitmap: (width, height, GDI+ pixel format)."""
        width, height, pixel_format = self._known(self.ask("bitmap")).split()
        return int(width), int(height), int(pixel_format, 16)

    @staticmethod
    def _known(answer):
        if answer == "none" or answer.startswith("error"):
            raise AssertionError("the probe found no dialog or control (%r)" % answer)
        return answer


# --------------------------------------------------------------------------
# Real input through the X server (XTEST), never a message to the program.


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], env=session_env(), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def move(x, y):
    xdotool("mousemove", x, y)


def press():
    xdotool("mousedown", 1)


def release():
    xdotool("mouseup", 1)


def move_surely(x, y):
    """Moves the pointer and waits until it is there: right after a stroke the
    X pointer can still be held inside the canvas for a moment, and a warp
    outside it then falls short."""
    def arrived():
        xdotool("mousemove", x, y)
        return pointer_location() == (x, y)

    wait_until(arrived, interval=0.05, what="the pointer at %s" % ((x, y),))


def click(x, y):
    move_surely(x, y)
    xdotool("click", 1)


def pointer_location():
    out = subprocess.run(["xdotool", "getmouselocation"], env=session_env(), check=True, stdout=subprocess.PIPE,
                         text=True).stdout
    fields = dict(part.split(":", 1) for part in out.split())
    return int(fields["x"]), int(fields["y"])


def key(name):
    xdotool("key", name)


def focus_dialog_window(pid=None, env=None):
    """Gives the X input focus to the dialog "GDIPlus Lintrove" (of the Wine
    process pid, or the only one on the display), once its window shows, as
    the window manager of a desktop does when a person clicks a window;
    returns the X window. A bare Xvfb has no window manager and its focus
    stays PointerRoot, and Wine 10 grabs the X pointer for ClipCursor only
    while one of its windows has the X focus: without this a stroke lets the
    pointer leave the canvas (Wine 8 grabs it either way). Everything that
    draws into the program calls this; env is the environment of the X
    display (default: the session's)."""
    env = env or session_env()
    of_process = ["--pid", pid] if pid is not None else []

    def x(*args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, timeout=STEP_TIMEOUT).stdout.split()

    def shown():
        found = x("search", "--all", "--onlyvisible", *of_process, "--name", "^GDIPlus Lintrove$")
        return found[0] if len(found) == 1 else None

    window = wait_until(shown, timeout=STARTUP_TIMEOUT, what="the one X window of the dialog%s"
                        % (" of process %d" % pid if pid is not None else ""))

    def focused():
        x("windowfocus", window)
        return x("getwindowfocus") == [window]

    wait_until(focused, what="the X focus on the dialog's window %s" % window)
    return window


def type_text(text):
    xdotool("type", "--delay", 30, text)


# --------------------------------------------------------------------------
# Screenshots of the root window, read as 8-bit RGB.


class Shot:
    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def near(self, x, y, colour, tolerance=0, radius=1):
        """Whether some pixel within radius of (x, y) matches colour within tolerance per channel."""
        return self.closest(x, y, colour, radius) <= tolerance

    def neighbourhood(self, x, y, radius=1):
        """The pixels within radius of (x, y) that lie on the screen."""
        for yy in range(max(0, y - radius), min(self.height, y + radius + 1)):
            for xx in range(max(0, x - radius), min(self.width, x + radius + 1)):
                yield self.pixel(xx, yy)

    def closest(self, x, y, colour, radius=1):
        """The smallest per-channel distance to colour among the pixels within radius of (x, y)."""
        return min((distance(p, colour) for p in self.neighbourhood(x, y, radius)), default=256)

    def farthest(self, x, y, colour, radius=1):
        """The largest per-channel distance from colour among the pixels within radius of (x, y)."""
        return max((distance(p, colour) for p in self.neighbourhood(x, y, radius)), default=0)

    def darkest(self, x, y, radius=1):
        """The lowest channel value among the pixels within radius of (x, y)."""
        return min(min(p) for p in self.neighbourhood(x, y, radius))

    def rgb_rows(self, rect):
        """The RGB bytes of each row of a rectangle (left, top, right, bottom) of the screen."""
        left, top, right, bottom = rect
        return [bytes(self.data[(y * self.width + left) * 3:(y * self.width + right) * 3]) for y in range(top, bottom)]

    def png_rows(self, rect, scale=1):
        """(width, height, filtered PNG rows) of a rectangle, each pixel repeated
        scale times both ways: a nearest-neighbour enlargement."""
        left, top, right, bottom = rect
        rows = []
        for line in self.rgb_rows(rect):
            wide = b"".join(line[i:i + 3] * scale for i in range(0, len(line), 3)) if scale > 1 else line
            rows += [b"\x00" + wide] * scale
        return (right - left) * scale, (bottom - top) * scale, b"".join(rows)

    def save(self, name, crop=None):
        """Keeps the screenshot as SHOTS/name.png; crop = (left, top, right, bottom)."""
        left, top, right, bottom = crop if crop else (0, 0, self.width, self.height)
        rect = (max(0, left), max(0, top), min(self.width, right), min(self.height, bottom))
        path = os.path.join(CONFIG["shots"], name + ".png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_png(path, *self.png_rows(rect))
        return path


def distance(a, b):
    return max(abs(p - q) for p, q in zip(a, b))


_imagemagick = {}


def imagemagick(tool):
    """The path of ImageMagick's own tool (import, convert) of that name on PATH.
    The first one found that is a compiled program and calls itself ImageMagick
    is taken: a machine may put a script of the same name ahead of it (one that
    stands in for convert and changes some of its calls), and a command of that
    name may be another program's."""
    if tool in _imagemagick:
        return _imagemagick[tool]
    passed = []
    for folder in os.environ.get("PATH", os.defpath).split(os.pathsep):
        path = os.path.join(folder or ".", tool)
        if not (os.path.isfile(path) and os.access(path, os.X_OK)):
            continue
        with open(path, "rb") as f:
            if f.read(4) != b"\x7fELF":
                passed.append("%s (a script)" % path)
                continue
        banner = subprocess.run([path, "-version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                errors="replace", timeout=60).stdout
        if banner.startswith("Version: ImageMagick"):
            _imagemagick[tool] = path
            return path
        passed.append("%s (%r)" % (path, banner.split("\n", 1)[0]))
    raise RuntimeError("no ImageMagick %s on PATH; found %s" % (tool, ", ".join(passed) or "none by that name"))


def grab():
    env = session_env()
    out = subprocess.run([imagemagick("import"), "-display", env["DISPLAY"], "-window", "root", "-depth", "8",
                          "ppm:-"], env=env, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    return parse_ppm(out)


def parse_ppm(blob):
    # P6, then width, height and maxval, each after whitespace or comments.
    fields = []
    i = 2
    if blob[:2] != b"P6":
        raise ValueError("not a binary PPM")
    while len(fields) < 3:
        while blob[i:i + 1].isspace():
            i += 1
        if blob[i:i + 1] == b"#":
            while blob[i:i + 1] not in (b"\n", b""):
                i += 1
            continue
        start = i
        while not blob[i:i + 1].isspace():
            i += 1
        fields.append(int(blob[start:i]))
    width, height, maxval = fields
    if maxval != 255:
        raise ValueError("expected 8-bit samples, got maxval %d" % maxval)
    data = blob[i + 1:i + 1 + width * height * 3]
    return Shot(width, height, data)


def write_png(path, width, height, filtered_rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(filtered_rows, 9))
                + chunk(b"IEND", b""))


def wait_for_screen(check, what, timeout=STEP_TIMEOUT):
    """Grabs the screen until check(shot) is true; returns the last shot either way
    together with whether the check held, so the caller can save and report it."""
    deadline = time.monotonic() + timeout
    while True:
        shot = grab()
        if check(shot):
            return shot, True
        if time.monotonic() >= deadline:
            return shot, False
        time.sleep(0.05)


# --------------------------------------------------------------------------
# The canvas on screen: where a bitmap pixel shows.


class Canvas:
    def __init__(self, probe):
        self.probe = probe
        self.left, self.top, self.width, self.height = probe.client(CANVAS)
        left, top, right, bottom = probe.window(CANVAS)
        # During a stroke the cursor is held inside the static edge.
        self.confinement = (left + 1, top + 1, right - 1, bottom - 1)
        # A point on the dialog just left of the canvas.
        self.outside = (left - 3, top + 10)

    def pointer(self, bx, by):
        """The screen point whose press or move addresses bitmap pixel (bx, by)."""
        return self.left + bx, self.top + by

    def shown_at(self, bx, by):
        """The screen pixel where bitmap pixel (bx, by) shows: the bitmap is
        stretched from the client size into the fixed paint rectangle."""
        sx = int((bx + 0.5) * PAINT_SIZE / self.width)
        sy = int((by + 0.5) * PAINT_SIZE / self.height)
        return self.left + sx, self.top + sy

    def rect(self):
        return self.left, self.top, self.left + self.width, self.top + self.height


def line_points(a, b, step=3):
    """Bitmap points along the segment a-b, ends included, every few pixels."""
    (x0, y0), (x1, y1) = a, b
    n = max(1, max(abs(x1 - x0), abs(y1 - y0)) // step)
    return [(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n)) for i in range(n + 1)]


def line_pixels(a, b):
    """The bitmap pixels the program's line writes from a to b, both ends
    included: one a step along the longer axis, the shorter one rounded half
    up from the start. Worked out here, not taken from the program."""
    (x0, y0), (x1, y1) = a, b
    dx, dy = abs(x1 - x0), abs(y1 - y0)
    sx, sy = (1 if x1 >= x0 else -1), (1 if y1 >= y0 else -1)
    n, m = max(dx, dy), min(dx, dy)
    pixels = []
    for i in range(n + 1):
        minor = (2 * i * m + n) // (2 * n) if n else 0
        if dx >= dy:
            pixels.append((x0 + sx * i, y0 + sy * minor))
        else:
            pixels.append((x0 + sx * minor, y0 + sy * i))
    return pixels


def polyline_points(points, step=3, skip_ends=0):
    """Bitmap points along a polyline; skip_ends drops that many pixels at each end of each segment."""
    out = []
    for a, b in zip(points, points[1:]):
        for p in line_points(a, b, step):
            if skip_ends and (max(abs(p[0] - a[0]), abs(p[1] - a[1])) < skip_ends
                              or max(abs(p[0] - b[0]), abs(p[1] - b[1])) < skip_ends):
                continue
            out.append(p)
    return out


def draw_stroke(canvas, points, wait_visible=False, hold=False, failed_shot_name="stroke"):
    """A stroke through bitmap points: press at the first, one pointer warp per
    further point, then release unless hold. With wait_visible, waits after the
    press and after each move until the new point no longer shows white, so
    that every warp arrives as a move of its own (Wine merges the moves that
    queue up while the program is busy)."""

    def shows(point):
        return lambda shot: shot.farthest(*canvas.shown_at(*point), WHITE) >= 24

    move(*canvas.pointer(*points[0]))
    press()
    for i, point in enumerate(points):
        if i > 0:
            move(*canvas.pointer(*point))
        if wait_visible:
            shot, ok = wait_for_screen(shows(point), "stroke point")
            if not ok:
                path = shot.save("%s-point-%d" % (failed_shot_name, i))
                raise AssertionError("the stroke never showed at bitmap point %s (see %s)" % (point, path))
    if not hold:
        end_stroke(canvas)


def end_stroke(canvas):
    """Releases the button and waits until the cursor is free again: Wine lifts
    its X pointer grab a moment after the program's ClipCursor(NULL), and a
    press in that moment can be lost."""
    release()
    wait_until(lambda: canvas.probe.clip() != canvas.confinement, what="the canvas to free the cursor")
    move_surely(*canvas.outside)


# --------------------------------------------------------------------------
# The program under test.

# The name of the log of the program's output: the running test's
# (LintroveTest sets it), so that each test's log is its own.
LOG_NAME = {"name": "program"}


class Program:
    """One GdipLintrove process under Wine, started from workdir (default: the
    folder of the built exe, which holds Cursors\\). What it and Wine for it
    write goes to SHOTS/NAME.log, made anew at each start and removed at the
    stop when empty."""

    def __init__(self, probe, workdir=None, exe=None):
        self.probe = probe
        self.exe = exe or CONFIG["exe"]
        self.workdir = workdir or os.path.dirname(self.exe)
        self.process = None
        self.log = None
        self.log_path = None

    def start(self):
        wait_until(lambda: not self.probe.exists(), timeout=STARTUP_TIMEOUT,
                   what="no GdipLintrove dialog left from before")
        self.log_path = os.path.join(CONFIG["shots"], LOG_NAME["name"] + ".log")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen([CONFIG["loader"], os.path.basename(self.exe)], cwd=self.workdir,
                                        env=session_env(), stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        # The dialog window exists a moment before its controls do.
        try:
            wait_until(lambda: self.probe.ask("client %d" % PALETTE) != "none" or not self.running(),
                       timeout=STARTUP_TIMEOUT, what="the dialog \"GDIPlus Lintrove\" and its controls")
            if not self.running():
                raise AssertionError("GdipLintrove ended before its dialog showed")
            focus_dialog_window(self.process.pid)
            self.wait_painted()
        except AssertionError as error:
            raise AssertionError("%s; %s" % (error, self.output()))
        return self

    def output(self):
        """What a failure message says of the process: its exit code if it has
        ended, and where its output is, with the end of it."""
        code = self.process.poll() if self.process else None
        said = "GdipLintrove still runs" if code is None else "GdipLintrove exited with code %d" % code
        if self.log:
            self.log.flush()
        try:
            with open(self.log_path, "rb") as f:
                tail = f.read()[-2000:].decode("utf-8", "replace").strip()
        except (OSError, TypeError):
            return said
        return "%s; its output (%s): %s" % (said, self.log_path, tail or "none")

    def wait_painted(self):
        """Until the canvas shows white and the palette its black and white corners."""
        canvas = Canvas(self.probe)
        pl, pt, pw, ph = self.probe.client(PALETTE)

        def painted(shot):
            return (shot.pixel(*canvas.shown_at(canvas.width // 2, canvas.height // 2)) == WHITE
                    and shot.pixel(*canvas.shown_at(2, 2)) == WHITE
                    and shot.pixel(pl + pw // 24, pt + ph // 24) == BLACK
                    and shot.pixel(pl + pw - pw // 24, pt + ph // 24) == WHITE)

        shot, ok = wait_for_screen(painted, "first paint", timeout=STARTUP_TIMEOUT)
        if not ok:
            shot.save("startup-not-painted")
            raise AssertionError("the dialog never showed a white canvas and a painted palette")

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout=STARTUP_TIMEOUT):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("GdipLintrove did not exit within %.0f s; %s" % (timeout, self.output()))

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


def caption_point(probe):
    """A screen point in the middle of the dialog's caption, clear of its title and buttons."""
    left, top, right, _ = probe.window(0)
    _, client_top, _, _ = probe.client(0)
    return (left + right) // 2, (top + client_top) // 2


def neutral_point(probe):
    """A point on the dialog's own background, right of "Check GDI+": a click
    there gives the dialog the X focus and touches no control."""
    left, top, right, bottom = probe.window(CHECK_GDIP)
    dl, dt, dw, dh = probe.client(0)
    return (right + dl + dw) // 2, (top + bottom) // 2


def swatch_point(probe, column, row):
    """The screen point at the centre of palette cell (column, row), 16 pixels
    a cell, kept inside the control should its lowest row be cut short."""
    left, top, width, height = probe.client(PALETTE)
    return left + min(column * 16 + 8, width - 1), top + min(row * 16 + 8, height - 1)


def pick(probe, column, row):
    """Clicks palette cell (column, row) and waits until the colour slot holds
    its swatch."""
    click(*swatch_point(probe, column, row))
    wait_until(lambda: probe.slot() & 0xFFFFFF == swatch_word(column, row),
               what="the pick of palette cell %s" % ((column, row),))


def wait_boxes(probe, count):
    """Waits until exactly count "GDIPlus version" boxes are open; returns them."""
    found = []

    def counted():
        found[:] = probe.boxes()
        return len(found) == count

    try:
        wait_until(counted, what="%d \"GDIPlus version\" box(es)" % count)
    except AssertionError as error:
        raise AssertionError("%s: expected %d open, %d at the last look" % (error, count, len(found)))
    return list(found)


def activate(probe):
    """Makes the dialog the active window, its caption painted so, with real
    input only. Without a window manager Wine paints a dialog that shows itself
    while it is made with an inactive caption, although it is active, until it
    has lost the activation once: the "Check GDI+" box takes it, and a click on
    the dialog's own background gives it back."""
    caption = caption_point(probe)
    before = grab().pixel(*caption)
    click(*probe.centre(CHECK_GDIP))
    (box,) = wait_boxes(probe, 1)
    click(*box["ok"])
    wait_boxes(probe, 0)
    click(*neutral_point(probe))
    shot, ok = wait_for_screen(lambda shot: shot.pixel(*caption) != before, "an active caption")
    if not ok:
        raise AssertionError("the caption still shows %s after the dialog was activated (see %s)"
                             % (before, shot.save("not-activated")))


# --------------------------------------------------------------------------
# Base class: a fresh program per test, a probe per class.


class LintroveTest(unittest.TestCase):
    probe = None

    @classmethod
    def setUpClass(cls):
        cls.probe = Probe()

    @classmethod
    def tearDownClass(cls):
        if cls.probe:
            cls.probe.close()

    def run(self, result=None):
        # The log of each program this test starts is named after the test.
        LOG_NAME["name"] = self.shot_name("program")
        try:
            return super().run(result)
        finally:
            LOG_NAME["name"] = "program"

    def setUp(self):
        self.program = Program(self.probe)
        self.addCleanup(self.program.stop)
        self.addCleanup(release)  # a failed test may leave the button down
        self.program.start()
        self.canvas = Canvas(self.probe)

    # Names of kept screenshots follow the check: Class.test.stage.png
    def shot_name(self, stage):
        return "%s.%s.%s" % (type(self).__name__, self._testMethodName, stage)

    def screen_until(self, check, stage, what, timeout=STEP_TIMEOUT, whole_screen=False):
        """Waits for check(shot); keeps the last shot as the check's PNG (cropped to
        the dialog unless whole_screen); fails on timeout."""
        shot, ok = wait_for_screen(check, what, timeout)
        path = shot.save(self.shot_name(stage), crop=None if whole_screen else self.dialog_crop())
        if not ok:
            self.fail("the screen never showed %s (see %s)" % (what, path))
        return shot

    def keep_screen(self, stage, whole_screen=False):
        """Keeps a screenshot of this moment as the check's PNG, for a person to
        look at; it checks nothing."""
        return grab().save(self.shot_name(stage), crop=None if whole_screen else self.dialog_crop())

    def dialog_crop(self):
        """The whole dialog, with the frame that Wine draws as Windows does."""
        try:
            return self.probe.window(0)
        except AssertionError:
            return None

    def focus_dialog(self):
        click(*neutral_point(self.probe))

    def press_button(self, control_id):
        click(*self.probe.centre(control_id))

    def draw(self, points, wait_visible=False, hold=False):
        draw_stroke(self.canvas, points, wait_visible, hold, failed_shot_name=self.shot_name("stroke"))

    def wait_state(self, read, expected, what):
        """Polls a probe read until it equals expected; fails naming the last value read."""
        seen = []

        def matches():
            seen[:] = [read()]
            return seen[0] == expected

        try:
            wait_until(matches, what=what)
        except AssertionError:
            self.fail("%s: expected %s, last read %s" % (what, fmt(expected), fmt(seen[0] if seen else None)))


def fmt(value):
    return "0x%08X" % value if isinstance(value, int) and value > 0xFFFF else repr(value)


def copy_exe_alone(directory):
    """Copies the exe, and nothing else, into directory; returns the copy."""
    target = os.path.join(directory, os.path.basename(CONFIG["exe"]))
    shutil.copy2(CONFIG["exe"], target)
    return target
