#!/usr/bin/python3
"""Which Wine session of a tree a test runs in: the shell's lookup
(lt_session_folder of the commands' library, which tools/wine-run.sh uses for
every C++ Wine test) and the harness's (harness/config.py) give the same folder for each
environment a test can have, the one this table expects, and both refuse a
name that is not one. And tools/wine-run.sh, asked for a session that is not
running, fails saying so and makes nothing. No Wine."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from harness.config import session_folder  # noqa: E402

BUILD = "/some/tree"
DEFAULT = BUILD + "/wine"


def named(name):
    return BUILD + "/wine/sessions/" + name


# (what the case is, the environment, the folder expected)
CASES = [
    ("nothing said: the default session", {}, DEFAULT),
    ("a session named", {"LINTROVE_SESSION": "scale120"}, named("scale120")),
    ("the default session named", {"LINTROVE_SESSION": "default"}, DEFAULT),
    ("a display from ctest", {"CTEST_RESOURCE_GROUP_COUNT": "1", "CTEST_RESOURCE_GROUP_0_DISPLAYS": "id:pool3,slots:1"},
     named("pool3")),
    ("the default display from ctest",
     {"CTEST_RESOURCE_GROUP_COUNT": "1", "CTEST_RESOURCE_GROUP_0_DISPLAYS": "id:default,slots:1"}, DEFAULT),
    ("ctest's display before a session named",
     {"CTEST_RESOURCE_GROUP_COUNT": "1", "CTEST_RESOURCE_GROUP_0_DISPLAYS": "id:pool2,slots:1",
      "LINTROVE_SESSION": "scale120"}, named("pool2")),
    # ctest removes the count, not the groups, from a test that it gives no
    # resources, though its own ctest had some.
    ("a display left over from a parent ctest", {"CTEST_RESOURCE_GROUP_0_DISPLAYS": "id:pool2,slots:1",
                                                 "LINTROVE_SESSION": "scale144"}, named("scale144")),
]

NOT_NAMES = ["../prefix", "Pool2", "pool 2", "a/b"]

# The variables that choose a session, cleared from this process's own
# environment for each case.
CHOOSERS = ("CTEST_RESOURCE_GROUP_COUNT", "CTEST_RESOURCE_GROUP_0_DISPLAYS", "LINTROVE_SESSION")


def environment(settings):
    env = {k: v for k, v in os.environ.items() if k not in CHOOSERS}
    env.update(settings)
    return env


def shell_lookup(settings):
    return subprocess.run(["bash", "-c", '. "$1/tools/lib/lintrove.sh" lookup && lt_session_folder "$2"', "lookup",
                           ROOT, BUILD], env=environment(settings), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=30)


class SessionLookup(unittest.TestCase):
    def test_both_lookups_give_the_expected_folder(self):
        for what, settings, expected in CASES:
            with self.subTest(what):
                shell = shell_lookup(settings)
                self.assertEqual((shell.returncode, shell.stdout.strip()), (0, expected), shell.stderr)
                self.assertEqual(session_folder(BUILD, environment(settings)), expected)

    def test_both_refuse_what_is_no_session_name(self):
        for name in NOT_NAMES:
            for settings in ({"LINTROVE_SESSION": name},
                             {"CTEST_RESOURCE_GROUP_COUNT": "1", "CTEST_RESOURCE_GROUP_0_DISPLAYS": "id:%s,slots:1" % name}):
                with self.subTest(settings=settings):
                    shell = shell_lookup(settings)
                    self.assertNotEqual(shell.returncode, 0, "the shell took %r: %s" % (name, shell.stdout))
                    self.assertIn("names no Wine session", shell.stderr)
                    with self.assertRaisesRegex(RuntimeError, "names no Wine session"):
                        session_folder(BUILD, environment(settings))

    def test_wine_run_fails_for_a_session_that_is_not_running(self):
        with tempfile.TemporaryDirectory(prefix="lintrove-lookup-") as tree:
            open(os.path.join(tree, "CMakeCache.txt"), "w").close()  # a configured tree, to the emulator
            run = subprocess.run([os.path.join(ROOT, "tools", "wine-run.sh"), tree, "program.exe"],
                                 env=environment({"LINTROVE_SESSION": "pool9"}), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=30)
            self.assertEqual(run.returncode, 1, run.stderr)
            self.assertIn("wine/sessions/pool9 of %s is not running" % tree, run.stderr)
            self.assertEqual(os.listdir(tree), ["CMakeCache.txt"], "wine-run.sh made something in the tree")


if __name__ == "__main__":
    unittest.main()
