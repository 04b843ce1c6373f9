"""The e2e tests' base class: a probe per class, a fresh Session per test,
named after the test, so that its screenshots and the program's log are
SHOTS/Class.test.*."""

import os
import shutil
import unittest

from .config import CONFIG
from .probe import Probe
from .session import Session


class LintroveTest(unittest.TestCase):
    probe = None
    # A class that starts its programs itself (another folder, another exe) sets this False.
    start_program = True

    @classmethod
    def setUpClass(cls):
        cls.probe = Probe()

    @classmethod
    def tearDownClass(cls):
        if cls.probe:
            cls.probe.close()

    def setUp(self):
        if self.start_program:
            self.start_session()

    def start_session(self, **settings):
        """A Session of this test, ended by the test's cleanup."""
        session = Session(self.probe, name="%s.%s" % (type(self).__name__, self._testMethodName), **settings)
        self.addCleanup(session.end)
        session.start()
        self.session = session
        self.canvas = session.canvas
        self.program = session.program
        return session


def copy_exe_alone(directory):
    """Copies the exe, and nothing else, into directory; returns the copy."""
    target = os.path.join(directory, os.path.basename(CONFIG["exe"]))
    shutil.copy2(CONFIG["exe"], target)
    return target
