#!/usr/bin/python3
"""The Wine runner's verdict on real faults at exit.

  ending_test.py --run WINE_RUN --loader LOADER --build BUILD --fixture EXE

Runs the fixture test executable EXE (fixtures/ending.cpp) of the cross build
tree BUILD through WINE_RUN (tools/wine-run.sh) under LOADER, once for each way
it can end, its standard output and error in one pipe as ctest gives them, and
wants each end: exit code 0 for the clean end alone, every fault a failure with
the exit code that says how the process ended and the runner's words for it,
and GoogleTest's verdict of the cases before it in the output. A hang after
the verdict is ended as ctest's timeout ends it (SIGKILL to the process group):
its verdict must be in what came through, and the runner leaves no file.
"""

import argparse
import os
import select
import signal
import subprocess
import sys
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

ARGS = None  # set by main()
VERDICT = "[  PASSED  ] 2 tests."

# How a fault can end, as the runner must tell it: (its exit code, what it says).
STARTED = "after GoogleTest had started its tests, before its last exit handler had run"
# An unhandled exception ends with its code (5: an access violation), or with 0
# when Wine's debugger, which prints the backtrace, ends the process first (seen
# under wine64); neither is a pass.
EXCEPTION = [(5, "ended with exit code 5, " + STARTED), (1, "ended with exit code 0 " + STARTED)]
CRASH = [(139, "was killed by SIGSEGV (signal 11), " + STARTED)]
EXIT_3 = [(3, "ended with exit code 3, " + STARTED)]
# A fault that the system swallowed (one in a window procedure that it called),
# told by the executable itself.
SWALLOWED = "ended with exit code 0 after its last exit handler had run (GoogleTest's verdict: %s), but it told of " \
    "a fault: exception 0xC0000005 at "

# Each way the fixture ends, and the ends each tree may see.
WAYS = {
    "clean": {"any": [(0, None)]},
    "static-destructor-null-write": {"any": EXCEPTION},
    "atexit-null-write": {"any": EXCEPTION},
    "static-destructor-abort": {"any": EXIT_3},
    "atexit-exit-process-3": {"any": EXIT_3},
    "static-destructor-throw": {"any": EXIT_3},
    # 32-bit: the saved frame pointer is overwritten, the caller's leave puts
    # the stack pointer into the executable's code, and the fault's handler
    # faults too (a 32-bit Wine), or the fault is handled on the 64-bit side
    # and ends with its code (wine64 running the 32-bit program, WoW64, as on
    # Debian unstable); 64-bit: the return address is overwritten.
    "static-destructor-stack-overflow": {"x86": CRASH + EXCEPTION, "x64": EXCEPTION},
    "static-destructor-zero-stack-pointer": {"any": CRASH},
    "atexit-exit-process-139": {"any": [(139, "ended with exit code 139, " + STARTED + " (an exit code, not a signal)")]},
    "case-prints-a-verdict-and-faults": {"any": CRASH},
    "static-destructor-double-free": {"any": EXCEPTION},
    "case-exits-0": {"any": [(1, "ended with exit code 0 before GoogleTest's tests had ended")]},
    "case-exit-process-0": {"any": [(1, "ended with exit code 0 " + STARTED)]},
    "thread-local-destructor-null-write": {"any": EXCEPTION},
    "static-destructor-window-procedure-null-write": {"any": [(1, SWALLOWED % "passed")]},
    "case-window-procedure-null-write": {"any": [(1, SWALLOWED % "passed")]},
}


def architecture(exe):
    """x86 or x64, from the PE header's machine field."""
    with open(exe, "rb") as f:
        head = f.read(4096)
    at = int.from_bytes(head[0x3C:0x40], "little")
    machine = int.from_bytes(head[at + 4:at + 6], "little")
    return {0x14C: "x86", 0x8664: "x64"}[machine]


def live_processes_of_group(group):
    """The pids of the processes of the process group GROUP that are not zombies."""
    live = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()  # after the command's name: state, ppid, pgrp, ...
        if int(fields[2]) == group and fields[0] != "Z":
            live.append(int(entry))
    return live


def command(way):
    return [ARGS.run, "--loader=" + ARGS.loader, ARGS.build, ARGS.fixture, "--end=" + way]


def run(way):
    done = subprocess.run(command(way), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=120)
    return done.returncode, done.stdout.decode(errors="replace")


class Ending(unittest.TestCase):
    def test_each_fault_fails_saying_how_it_ended_and_the_clean_end_passes(self):
        arch = architecture(ARGS.fixture)
        name = os.path.basename(ARGS.fixture)
        with ThreadPoolExecutor(4) as pool:
            results = dict(zip(WAYS, pool.map(run, WAYS)))
        for way, ends in WAYS.items():
            with self.subTest(way):
                code, output = results[way]
                said = [line[len("wine-run: "):] for line in output.splitlines() if line.startswith("wine-run: ")]
                expected = ends.get(arch, ends.get("any"))
                self.assertIn(code, [c for c, _ in expected], "exit code %d; the output:\n%s" % (code, output))
                words = dict(expected)[code]
                if words is None:
                    self.assertEqual(said, [], "the runner's words on a clean end")
                else:
                    self.assertTrue(any(line.startswith(name + " " + words) for line in said),
                                    "expected the runner to say %r, it said %r" % (name + " " + words, said))
                if not way.startswith("case-"):  # the ways at exit, after GoogleTest's verdict
                    self.assertIn(VERDICT, output, "GoogleTest's verdict did not come through")

    def test_a_hang_after_the_verdict_keeps_the_verdict_when_it_is_killed(self):
        process = subprocess.Popen(command("static-destructor-hang"), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
        output = b""
        deadline = time.monotonic() + 60
        try:
            while VERDICT.encode() not in output and time.monotonic() < deadline:
                ready, _, _ = select.select([process.stdout], [], [], 1)
                if ready:
                    data = os.read(process.stdout.fileno(), 65536)
                    if not data:
                        break
                    output += data
            self.assertIsNone(process.poll(), "the hanging fixture ended: %s" % output.decode(errors="replace"))
        finally:
            # As ctest's timeout ends a test.
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            process.stdout.close()
        self.assertIn(VERDICT, output.decode(errors="replace"), "the verdict did not come through before the kill")
        for _ in range(100):
            left = live_processes_of_group(process.pid)
            if not left:
                break
            time.sleep(0.1)
        else:
            self.fail("processes of the killed run are still there: %s" % left)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--run", required=True, help="tools/wine-run.sh")
    parser.add_argument("--loader", required=True, help="the tree's Wine loader")
    parser.add_argument("--build", required=True, help="the cross build tree")
    parser.add_argument("--fixture", required=True, help="the fixture test executable")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
