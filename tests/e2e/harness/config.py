"""Where the suite's programs are, and the environment of the tree's Wine
session, as run_e2e.py, sessions.py and the picture commands set them."""

import os
import shlex
import signal
import sys

# The tests' oracle (tests/oracle): the facts every check takes its expectations from.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "oracle"))
import oracle  # noqa: E402

# Set by the script that runs the suite, before any session starts.
CONFIG = {
    "build": None,  # the cross build tree, holding wine/prefix and wine/session.env
    "loader": "wine",  # Wine's loader for the tree's programs: wine (PE32) or wine64 (PE32+)
    "exe": None,  # GdipLintrove.exe
    "probe": None,  # lintrove_probe.exe
    "shots": None,  # where every screenshot a check looks at is kept
    "archive": None,  # the tree's release archive (test_archive)
}

STARTUP_TIMEOUT = 60.0  # a program's start, its dialog's end, a probe's answer
STEP_TIMEOUT = 20.0  # one step of a test: a state or a screen to come about
X_TIMEOUT = 30.0  # one xdotool or import call; a hung X server fails it


def configure(**settings):
    """Sets CONFIG from a script's arguments, paths made absolute, and makes
    the screenshots' folder."""
    for name, value in settings.items():
        if name not in CONFIG:
            raise KeyError("no setting %r" % name)
        CONFIG[name] = os.path.abspath(value) if value and name != "loader" else value
    if CONFIG["shots"]:
        os.makedirs(CONFIG["shots"], exist_ok=True)
    if CONFIG["build"]:
        oracle.use_build_tree(CONFIG["build"])


def session_env_path(build=None):
    """The session.env of the Wine session the tests run in: $LINTROVE_SESSION
    names one of the tree's further sessions (BUILD/wine/sessions/NAME/, which
    tools/wine-session.sh starts with the tree's first); without it, or with
    "default", the tree's first session (BUILD/wine). tools/lib/wine-env.sh
    looks it up the same way for the shell."""
    build = build or CONFIG["build"]
    name = os.environ.get("LINTROVE_SESSION") or "default"
    if name == "default":
        return os.path.join(build, "wine", "session.env")
    return os.path.join(build, "wine", "sessions", name, "session.env")


def session_env():
    """The environment of the session's Wine (its prefix, Wine's settings, its Xvfb
    as DISPLAY), as tools/wine-session.sh wrote it into session.env."""
    path = session_env_path()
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


def end_on_sigterm():
    """Makes SIGTERM end a script as Ctrl-C does, through every cleanup on the
    way out: the program and the probe stopped, scratch folders removed."""
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))
