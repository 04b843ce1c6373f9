#!/usr/bin/python3
"""The harness's side of the probe's protocol, against a stand-in probe in
Python (no Wine): an answer that comes after its ask has timed out is never
taken for the answer to the next ask, and what the probe wrote to stderr ends
the failure message.

  probe_answers_test.py        (run by ctest as e2e_probe_answers)
"""

import os
import sys
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402

# Answers "COMMAND-answer" with the tag of its ask; "slow" first writes a line
# to stderr and takes a while, "end" ends the probe with code 3.
STAND_IN = textwrap.dedent("""
    import sys, time
    for line in sys.stdin:
        tag, _, command = line.strip().partition(" ")
        if command == "quit":
            break
        if command == "end":
            print("the stand-in ends", file=sys.stderr, flush=True)
            sys.exit(3)
        if command == "slow":
            print("the stand-in is slow", file=sys.stderr, flush=True)
            time.sleep(5.0)
        print("%s %s-answer" % (tag, command), flush=True)
""")


class ProbeAnswers(unittest.TestCase):
    def setUp(self):
        self.probe = None

    def tearDown(self):
        if self.probe:
            self.probe.close()

    def start(self):
        """The harness's Probe, on the stand-in."""
        self.probe = harness.Probe(command=[sys.executable, "-c", STAND_IN], env=dict(os.environ))
        return self.probe

    def test_a_late_answer_is_not_taken_for_the_next_one(self):
        probe = self.start()
        # Once the stand-in answers, its stderr line for "slow" comes at once,
        # well within the ask's second, and its answer seconds after it.
        self.assertEqual(probe.ask("first", timeout=10), "first-answer")
        with self.assertRaises(harness.Failure) as failed:
            probe.ask("slow", timeout=1.0)
        self.assertIn("did not answer 'slow'", str(failed.exception))
        self.assertIn("the stand-in is slow", str(failed.exception))
        # The late "slow-answer" arrives while this ask waits, and is dropped.
        self.assertEqual(probe.ask("fast", timeout=10), "fast-answer")
        self.assertEqual(probe.ask("again", timeout=10), "again-answer")

    def test_an_ended_probe_says_its_exit_code_and_stderr(self):
        probe = self.start()
        self.assertEqual(probe.ask("first", timeout=10), "first-answer")
        for asked in ("end", "after"):
            with self.subTest(asked=asked):
                with self.assertRaises(harness.Failure) as failed:
                    probe.ask(asked, timeout=10)
                message = str(failed.exception)
                self.assertRegex(message, "the probe (ended while asked 'end'|could not be asked 'after'"
                                          "|ended while asked 'after')")
                self.assertIn("exited with code 3", message)
                self.assertIn("the stand-in ends", message)


if __name__ == "__main__":
    unittest.main(verbosity=2)
