"""A divergence reported: shrunk (unless told not to), saved where a replay
finds it, and printed action by action with the command that replays it."""

import json
import os

import harness
from harness import Failure

from .generator import describe
from .runner import UNRUN
from .shrinker import shrink


def report(runner, seed, actions, found, args):
    shots = harness.CONFIG["shots"]
    if args.no_shrink:
        small, divergence, tries = actions[:found.index + 1], found, 0
    else:
        print("shrinking %d actions (at most %.0f min, a fresh program a try) ..."
              % (found.index + 1, args.shrink_minutes), flush=True)
        counts = dict(runner.counts)
        trial = [0]

        def attempt(candidate):
            trial[0] += 1
            try:
                runner.run(candidate, "session-%s-shrink-%d" % (seed, trial[0]))
            except Failure as d:
                return None if d.kind in UNRUN else d
            return None

        runner.keep_shots = False
        small, divergence, tries = shrink(actions, found, attempt, args.shrink_minutes * 60)
        runner.keep_shots = True
        runner.counts = counts
        # Once more, with its screenshots kept.
        final = attempt(small)
        divergence = final or divergence
    path = os.path.join(shots, "session-%s-shrunk.json" % seed)
    with open(path, "w") as f:
        json.dump({"seed": seed, "actions": small}, f, indent=1)
    print("shrunk to %d actions (%d points) in %d tries; it diverges with: %s"
          % (len(small), sum(len(a[1]) for a in small if a[0] == "stroke"), tries, divergence))
    for i, action in enumerate(small, 1):
        print("  %2d. %s" % (i, describe(action)))
    print("replay: %s %s" % (args.replay_command, path))
    if divergence.shot:
        print("screenshot: %s" % divergence.shot, flush=True)
