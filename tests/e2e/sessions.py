#!/usr/bin/python3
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

import json
import os
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402
from harness import Failure, Probe, xinput  # noqa: E402
from random_sessions.generator import generate  # noqa: E402
from random_sessions.report import report  # noqa: E402
from random_sessions.runner import UNRUN, Runner  # noqa: E402
import model  # noqa: E402

# The display scales a session can run at, in per cent, and their DPI.
SCALES = {100: 96, 125: 120, 150: 144}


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
    parser = harness.parser(__doc__.split("\n\n")[0], shots="where screenshots and shrunk sessions are kept")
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
    model.use_scale(SCALES[args.scale])

    harness.configure_from(args)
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


if __name__ == "__main__":
    sys.exit(main())
