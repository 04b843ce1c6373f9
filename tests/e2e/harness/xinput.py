"""Real input through the X server (XTEST, by xdotool), never a message to the
program. These calls only send; a Session's methods of the same names also
wait until the program has handled what they sent. No call can block for
ever: each xdotool has X_TIMEOUT seconds."""

import subprocess

from .config import STARTUP_TIMEOUT, X_TIMEOUT, session_env
from .judge import Failure, wait_until


def xdotool(*args, capture=False):
    command = ["xdotool"] + [str(a) for a in args]
    try:
        run = subprocess.run(command, env=session_env(), stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, timeout=X_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("%s did not finish within %g s (is the session's X server hung?)"
                      % (" ".join(command), X_TIMEOUT), kind="harness")
    if run.returncode != 0:
        raise Failure("%s failed with exit code %d: %s" % (" ".join(command), run.returncode, run.stderr.strip()),
                      kind="harness")
    return run.stdout


def focus_dialog_window(pid=None, env=None):
    """Gives the X input focus to the dialog "GDIPlus Lintrove" (of the Wine
    process pid, or the only one on the display), once its window shows, as
    the window manager of a desktop does when a person clicks a window;
    returns the X window. A bare Xvfb has no window manager and its focus
    stays PointerRoot, and Wine 10 grabs the X pointer for ClipCursor only
    while one of its windows has the X focus: without this a stroke lets the
    pointer leave the canvas (Wine 8 grabs it either way). Every Session
    calls this when its program starts; env is the environment of the X
    display (default: the session's)."""
    env = env or session_env()
    of_process = ["--pid", pid] if pid is not None else []

    def x(*args):
        """xdotool's words on stdout; a search that finds nothing is no error here."""
        command = ["xdotool"] + [str(a) for a in args]
        try:
            return subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, timeout=X_TIMEOUT).stdout.split()
        except subprocess.TimeoutExpired:
            raise Failure("%s did not finish within %g s (is the X server hung?)" % (" ".join(command), X_TIMEOUT),
                          kind="harness")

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


def move(x, y):
    """One pointer warp; xdotool takes no negative position, so the screen's
    own edge stops it at 0."""
    xdotool("mousemove", max(0, x), max(0, y))


def press():
    xdotool("mousedown", 1)


def release():
    xdotool("mouseup", 1)


def pointer_location():
    fields = dict(part.split(":", 1) for part in xdotool("getmouselocation", capture=True).split())
    return int(fields["x"]), int(fields["y"])


def move_surely(x, y):
    """Moves the pointer and waits until it is there: right after a stroke the
    X pointer can still be held inside the canvas for a moment, and a warp
    outside it then falls short."""
    target = (max(0, x), max(0, y))

    def arrived():
        move(*target)
        return pointer_location() == target

    wait_until(arrived, what="the pointer at %s" % (target,))


def click():
    """A press and release of the left button where the pointer is. xdotool
    sleeps its --delay (100 ms unless told) after every click, a lone one
    too; nothing here needs it, since every step then waits for the program
    itself."""
    xdotool("click", "--delay", 0, 1)


def click_at(x, y):
    move_surely(x, y)
    click()


def key(name):
    xdotool("key", name)


def type_text(text):
    xdotool("type", "--delay", 30, text)


def wheel(notches):
    """Mouse wheel notches: positive down (button 5), negative up (button 4)."""
    for _ in range(abs(notches)):
        xdotool("click", 5 if notches > 0 else 4)
