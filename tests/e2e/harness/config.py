"""Where the suite's programs are, and the environment of the tree's Wine
session, as run_e2e.py, sessions.py and the picture commands set them."""

import os
import re
import shlex
import signal
import sys

# The tests' oracle (tests/oracle): the facts every check takes its expectations from.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "oracle"))
import oracle  # noqa: E402


# Set by the script that runs the suite, before any session starts.
CONFIG = {
    "build": None,  # the cross build tree, holding its Wine sessions (wine/, wine/sessions/NAME/)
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


def session_folder(build, environ=None):
    """The folder of the tree's Wine session that this process is to use, as
    the commands' library finds it (lt_session_folder, tools/lib/wine.sh):
    the display that ctest's resource allocation gave the test
    (CTEST_RESOURCE_GROUP_0_DISPLAYS, "id:NAME,slots:1"), else
    LINTROVE_SESSION, else the default session. Where each lives:
    docs/testing.md, "How the Windows tests share the displays"."""
    environ = os.environ if environ is None else environ
    if environ.get("CTEST_RESOURCE_GROUP_COUNT") and environ.get("CTEST_RESOURCE_GROUP_0_DISPLAYS"):
        name = environ["CTEST_RESOURCE_GROUP_0_DISPLAYS"].split(",")[0]
        name = name[len("id:"):] if name.startswith("id:") else name
    else:
        name = environ.get("LINTROVE_SESSION", "")
    if name in ("", "default"):
        return os.path.join(build, "wine")
    if not re.fullmatch(r"[a-z0-9_]+", name):
        raise RuntimeError("%r names no Wine session (a session's name is lower-case letters, digits and _)"
                           % name)
    return os.path.join(build, "wine", "sessions", name)


def session_env_path(build=None):
    """The session.env of the Wine session this process is to use (see
    session_folder), in the tree build (default: CONFIG["build"])."""
    return os.path.join(session_folder(build or CONFIG["build"]), "session.env")


def session_env():
    """The environment of the session's Wine (its prefix, Wine's settings, its Xvfb
    as DISPLAY, the variables it runs without), as tools/wine-session.sh wrote it
    into session.env: `export NAME=VALUE` and `unset NAME` lines."""
    path = session_env_path()
    written, unset = {}, set()
    with open(path) as f:
        for line in f:
            words = shlex.split(line, comments=True)
            if len(words) == 2 and words[0] == "export" and "=" in words[1]:
                name, value = words[1].split("=", 1)
                written[name] = value
            elif len(words) >= 2 and words[0] == "unset":
                unset.update(words[1:])
    for name in ("WINEPREFIX", "DISPLAY"):
        if not written.get(name):
            raise RuntimeError("no %s in %s" % (name, path))
    env = {name: value for name, value in os.environ.items() if name not in unset}
    env.update(written)
    return env


def end_on_sigterm():
    """Makes SIGTERM end a script as Ctrl-C does, through every cleanup on the
    way out: the program and the probe stopped, scratch folders removed."""
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))
