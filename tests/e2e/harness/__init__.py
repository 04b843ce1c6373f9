"""What the end-to-end tests, the random sessions and the picture commands
stand on, one concern a module:

  config       where the programs are; the Wine session's environment; deadlines
  command      the command line the e2e commands share (--build, --exe, --probe, --shots, --loader)
  judge        the one Failure, expect and the one waiting loop (poll) with its waits; fmt, Hex
  probe        the probe that reads the running program from outside
  xinput       real X input (xdotool), each call with a deadline
  screen       screenshots (import, with a deadline), PNG writing, checks of a shot
  canvas       where a bitmap pixel is pressed and where it shows; points along a stroke
  control_ids  the dialog's control ids
  session      the program and one Session of it, used by everything that drives it
  unit         LintroveTest, the unittest base class of the e2e tests
"""

from .config import need

# What the harness needs beyond Python's own library, checked before anything
# else is imported, so that another interpreter stops at once, saying so.
need({"PIL": "python3-pil"})

from .canvas import Canvas, line_points, polyline_points  # noqa: F401
from .command import configure_from, parser  # noqa: F401
from .config import (CONFIG, STARTUP_TIMEOUT, STEP_TIMEOUT, configure, end_on_sigterm, oracle,  # noqa: F401
                     session_env, session_env_path)
from .control_ids import (ALPHA_EDIT, ALPHA_GROUP, ALPHA_TRACK, CANVAS, CHECK_GDIP, OPQ, PALETTE, PCT25,  # noqa: F401
                          PCT50, PCT75, TRNS)
from .judge import Failure, Hex, expect, fmt, poll, wait_for, wait_until  # noqa: F401
from .probe import Probe  # noqa: F401
from .screen import (BLACK, WHITE, Miss, Shot, all_of, distance, everywhere, grab, imagemagick,  # noqa: F401
                     nowhere_darker, off, parse_ppm, shows, somewhere_darker, write_png)
from .session import Program, Session  # noqa: F401
from .unit import LintroveTest, copy_exe_alone  # noqa: F401
from . import xinput  # noqa: F401
from .xinput import focus_dialog_window  # noqa: F401
