#!/usr/bin/python3
"""The harness's judgement without Wine: a failed check says what was
expected, what was seen, where, the line that checked and the screenshot; a
screen check names the pixel and both colours; a wait says what it waited for;
an X call that hangs fails after its deadline.

  judge_test.py        (run by ctest as e2e_judge)
"""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402
from harness import screen, session, xinput  # noqa: E402


class Judgement(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="lintrove-judge-")
        self.saved = dict(harness.CONFIG)
        harness.CONFIG.update(shots=self.scratch.name, build=self.scratch.name)

    def tearDown(self):
        harness.CONFIG.clear()
        harness.CONFIG.update(self.saved)
        self.scratch.cleanup()

    def test_a_failed_expect_names_expected_seen_where_line_and_screenshot(self):
        with self.assertRaises(harness.Failure) as failed:
            line = sys._getframe().f_lineno + 1
            harness.expect(0x7F000000, 0xFF000000, "the colour slot", at="bitmap point (1, 2)", shot=lambda: "/shots/x.png")
        message = str(failed.exception)
        for part in ("the colour slot", "expected 0xFF000000", "seen 0x7F000000", "at bitmap point (1, 2)",
                     "judge_test.py:%d" % line, "screenshot: /shots/x.png"):
            self.assertIn(part, message)

    def test_a_screen_check_that_never_holds_names_the_pixel_both_colours_and_keeps_the_shot(self):
        grey = screen.Shot.from_rgb(8, 6, bytes([0x80] * (8 * 6 * 3)))
        original = session.grab
        session.grab = lambda: grey
        try:
            s = session.Session(probe=None, name="judge", exe="/nowhere/GdipLintrove.exe")
            with self.assertRaises(harness.Failure) as failed:
                s.expect_screen(screen.shows([(3, 4)], screen.BLACK, tolerance=3, radius=1), "a black point", "point",
                                timeout=0.2, whole_screen=True)
        finally:
            session.grab = original
        message = str(failed.exception)
        path = os.path.join(self.scratch.name, "judge.point.png")
        for part in ("never showed a black point", "expected (0, 0, 0)", "seen (128, 128, 128)",
                     "screen pixel (3, 4)", "within 3 per channel", "screenshot: " + path):
            self.assertIn(part, message)
        self.assertTrue(os.path.isfile(path), "no screenshot at %s" % path)

    def test_a_wait_that_times_out_says_what_it_waited_for_and_the_last_value(self):
        with self.assertRaises(harness.Failure) as failed:
            harness.wait_for(lambda: 3, 4, "the number of boxes", timeout=0.1)
        self.assertIn("the number of boxes (waited 0.1 s): expected 4, seen 3", str(failed.exception))

    def test_a_hung_xdotool_fails_after_its_deadline(self):
        # A stand-in xdotool that never answers, first on PATH.
        folder = os.path.join(self.scratch.name, "bin")
        os.makedirs(folder)
        with open(os.path.join(folder, "xdotool"), "w") as f:
            f.write("#!/bin/sh\nexec sleep 60\n")
        os.chmod(os.path.join(folder, "xdotool"), 0o755)
        os.makedirs(os.path.join(self.scratch.name, "wine"))
        with open(os.path.join(self.scratch.name, "wine", "session.env"), "w") as f:
            f.write("export WINEPREFIX=/nowhere\nexport DISPLAY=:99\n")
        saved_path, saved_timeout = os.environ["PATH"], xinput.X_TIMEOUT
        os.environ["PATH"] = folder + os.pathsep + saved_path
        xinput.X_TIMEOUT = 0.5
        try:
            with self.assertRaises(harness.Failure) as failed:
                xinput.key("Tab")
        finally:
            os.environ["PATH"], xinput.X_TIMEOUT = saved_path, saved_timeout
        self.assertIn("xdotool key Tab did not finish within 0.5 s", str(failed.exception))
        self.assertEqual(failed.exception.kind, "harness")


if __name__ == "__main__":
    unittest.main(verbosity=2)
