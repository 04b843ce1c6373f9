"""The probe: one long-running lintrove_probe.exe that reads the running
program from outside, one command a line and one answer a line (the commands
are listed at the top of probe.cpp)."""

import collections
import queue
import subprocess
import threading
import time

from .config import CONFIG, STARTUP_TIMEOUT, session_env
from .judge import Failure, Hex


class Probe:
    """Each command goes out with a tag of its own, a number the probe puts
    before its answer: an answer that comes after its ask timed out is known by
    its older tag and dropped, never taken for the answer to a later ask. What
    the probe (and Wine for it) writes to stderr is kept for the failure
    messages."""

    STDERR_LINES = 40  # the last lines of stderr that a failure message shows

    def __init__(self, command=None, env=None):
        """command: what runs the probe (default: the tree's loader and probe);
        env: its environment (default: the Wine session's)."""
        self.process = subprocess.Popen(
            command or [CONFIG["loader"], CONFIG["probe"]],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            env=env if env is not None else session_env(),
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
            raise Failure(self._failure("the probe could not be asked %r (%s)" % (command, error)))
        deadline = time.monotonic() + timeout
        while True:
            try:
                answer = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise Failure(self._failure("the probe did not answer %r within %g s" % (command, timeout)))
            if answer is None:
                self.lines.put(None)  # every later ask ends here too
                try:
                    self.process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    pass
                raise Failure(self._failure("the probe ended while asked %r" % command))
            answered, _, text = answer.partition(" ")
            if answered == tag:
                return text
            if not answered.isdigit() or int(answered) > self.tag:
                raise Failure(self._failure("the probe answered %r to %r, tagged %s: expected the tag %s"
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

    def size(self, control_id):
        """The client size as the program itself sees it: (width, height). The
        same as the client area's on screen, unless the system shows the
        program stretched to the display's scale (Wine 10 does, above 96 DPI)."""
        return tuple(int(v) for v in self._known(self.ask("size %d" % control_id)).split())

    def centre(self, control_id):
        left, top, right, bottom = self.window(control_id)
        return (left + right) // 2, (top + bottom) // 2

    def slot(self):
        return Hex(int(self._known(self.ask("slot")), 16))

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
            raise Failure("the probe's boxes answer is malformed", seen=parts)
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
            words += [Hex(int(w, 16)) for w in answer.split()]
        return words

    def word(self, x, y):
        return self.words([(x, y)])[0]

    def bitmap(self):
        """The canvas bitmap: (width, height, GDI+ pixel format)."""
        width, height, pixel_format = self._known(self.ask("bitmap")).split()
        return int(width), int(height), int(pixel_format, 16)

    def queued(self):
        """The mouse and key input still waiting in the program's GUI thread: 0
        once it has handled all that reached it; None without a dialog."""
        answer = self.ask("queued")
        if answer == "none":
            return None
        return int(self._known(answer), 16)

    def hold(self):
        """Keeps the program's GUI thread busy until letgo (at most 10 s)."""
        if self.ask("hold") != "held":
            raise Failure("the probe could not hold the program's GUI thread", kind="harness")

    def letgo(self):
        self.ask("letgo")

    @staticmethod
    def _known(answer):
        if answer == "none" or answer.startswith("error"):
            raise Failure("the probe found no dialog or control", seen=answer)
        return answer
