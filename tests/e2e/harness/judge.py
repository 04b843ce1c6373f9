"""The suite's one judgement: a check that holds or fails with one Failure,
which says what was expected, what was seen, where (a screen pixel, a bitmap
point, a control), which line of which file checked it, and the screenshot of
that moment. Every wait has a deadline and says what it waited for.
"""

import os
import sys
import time

from .config import STEP_TIMEOUT

HERE = os.path.dirname(os.path.abspath(__file__))
_NOTHING = object()


class Hex(int):
    """A colour word that prints as 0xAARRGGBB."""

    def __repr__(self):
        return "0x%08X" % self

    __str__ = __repr__


def fmt(value):
    """A value as a failure message shows it: colour words as 0xAARRGGBB, the
    rest as Python writes them."""
    if isinstance(value, Hex):
        return repr(value)
    if isinstance(value, bool):
        return repr(value)
    if isinstance(value, int) and value > 0xFFFF:
        return "0x%08X" % value
    if isinstance(value, dict):
        return "{" + ", ".join("%s: %s" % (k, fmt(v)) for k, v in value.items()) + "}"
    return repr(value)


def caller():
    """file:line of the innermost frame outside this package, the check's own
    line, and the line of the test method above it when a helper of the test's
    module made the check."""
    frame = sys._getframe(1)
    while frame is not None and os.path.dirname(os.path.abspath(frame.f_code.co_filename)) == HERE:
        frame = frame.f_back
    if frame is None:
        return "?"
    path = frame.f_code.co_filename
    where = "%s:%d" % (os.path.basename(path), frame.f_lineno)
    outer = None
    above = frame.f_back
    while above is not None:
        if above.f_code.co_filename == path and above.f_code.co_name.startswith("test"):
            outer = above
        above = above.f_back
    if outer is not None and outer.f_lineno != frame.f_lineno:
        where += ", called from line %d" % outer.f_lineno
    return where


class Failure(AssertionError):
    """A check that did not hold. kind names the part of the state that failed
    (the random sessions shrink a session while it fails the same way); a
    Failure of kind "harness" is a test that could not be run as written, not a
    finding about the program."""

    def __init__(self, what, expected=_NOTHING, seen=_NOTHING, at=None, shot=None, kind=None, note=None):
        self.what = what
        self.expected = expected
        self.seen = seen
        self.at = at
        self.shot = shot
        self.kind = kind
        self.note = note
        self.caller = caller()
        self.index = None  # the random sessions' action at which it showed
        super().__init__(what)

    def __str__(self):
        parts = [self.what]
        if self.expected is not _NOTHING:
            parts.append("expected %s" % fmt(self.expected))
        if self.seen is not _NOTHING:
            parts.append("seen %s" % fmt(self.seen))
        text = ": ".join(parts[:2]) + (", " + parts[2] if len(parts) > 2 else "")
        if self.at is not None:
            text += " at %s" % (self.at,)
        if self.note:
            text += "; " + self.note
        text += " (checked at %s)" % self.caller
        if self.shot:
            text += "; screenshot: %s" % self.shot
        return text

    @property
    def message(self):
        return str(self)


def expect(seen, expected, what, at=None, shot=None, kind=None):
    """Fails unless seen equals expected."""
    if seen != expected:
        raise Failure(what, expected, seen, at=at, shot=shot() if callable(shot) else shot, kind=kind)
    return seen


def poll(read, done, timeout=STEP_TIMEOUT, interval=0.05):
    """The one waiting loop: read() every interval seconds until done(value)
    holds or timeout seconds have passed, when it is read once more. Gives the
    last value read and whether done held for it; the waits below, and a caller
    that makes a failure of its own from the last value, wait through it."""
    deadline = time.monotonic() + timeout
    while True:
        value = read()
        if done(value):
            return value, True
        if time.monotonic() >= deadline:
            return value, False
        time.sleep(interval)


def wait_until(condition, what, timeout=STEP_TIMEOUT, interval=0.05, shot=None, kind=None):
    """Polls condition() until it gives a true value, and returns that value;
    after timeout seconds fails saying what it waited for and the last value."""
    last, held = poll(condition, bool, timeout, interval)
    if held:
        return last
    raise Failure("waited %g s for %s" % (timeout, what), seen=last, shot=shot() if callable(shot) else shot,
                  kind=kind)


def wait_for(read, expected, what, at=None, timeout=STEP_TIMEOUT, interval=0.05, shot=None, kind=None):
    """Polls read() until it gives expected; fails with the last value read."""
    seen, held = poll(read, lambda value: value == expected, timeout, interval)
    if held:
        return seen
    raise Failure("%s (waited %g s)" % (what, timeout), expected, seen, at=at,
                  shot=shot() if callable(shot) else shot, kind=kind)
