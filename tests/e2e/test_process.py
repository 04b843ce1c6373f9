"""The process as a whole: which keys end it, its exit code, and a start from a
folder without cursor files."""

import tempfile

from harness import (ALPHA_EDIT, BLACK, OPQ, PCT25, PCT50, PCT75, LintroveTest, Canvas, Program, caption_point, click,
                     copy_exe_alone, key, polyline_points, wait_until)
import oracle

HTCLOSE = 20  # WM_NCHITTEST: the close box


class Ending(LintroveTest):
    def test_escape_and_enter_leave_the_dialog_running(self):
        self.focus_dialog()
        self.wait_state(self.probe.focus, ALPHA_EDIT, "focus")
        # Keys are handled in order: once the Tab after a key has moved the
        # focus on, the key before it has been handled too.
        for name, focus_after in [("Return", OPQ), ("Escape", PCT50), ("Tab", PCT75)]:
            with self.subTest(key=name):
                key(name)
                if name != "Tab":
                    key("Tab")
                self.wait_state(self.probe.focus, focus_after, "focus after %s and Tab" % name)
                self.assertTrue(self.program.running(), "%s ended the program" % name)
        # Enter on a focused preset presses it, and the dialog stays.
        key("Return")
        preset = oracle.PRESET_BY_ID[PCT75]
        self.wait_state(lambda: self.probe.text(ALPHA_EDIT), str(preset.shown), "alpha field after Enter on 75%")
        self.wait_state(self.probe.slot, oracle.with_alpha(0, preset.alpha), "colour slot after Enter on 75%")
        key("Escape")
        key("Tab")
        self.wait_state(self.probe.focus, PCT25, "focus after Escape and Tab")
        self.assertTrue(self.program.running())
        self.assertTrue(self.probe.exists())

    def test_alt_f4_ends_with_exit_code_0(self):
        self.focus_dialog()
        self.wait_state(self.probe.focus, ALPHA_EDIT, "focus")
        key("alt+F4")
        self.assertEqual(self.program.wait_exit(), 0)
        wait_until(lambda: not self.probe.exists(), what="the dialog to go")

    def test_close_box_ends_with_exit_code_0(self):
        # Wine draws the frame itself, as Windows does: the close box is the
        # caption's rightmost button. It is found by asking the dialog what lies
        # under points along the caption, and clicked.
        _, _, right, _ = self.probe.window(0)
        y = caption_point(self.probe)[1]
        on_close = [x for x in range(right - 1, right - 80, -1) if self.probe.hit(x, y) == HTCLOSE]
        self.assertTrue(on_close, "no close box along the caption at y = %d" % y)
        self.focus_dialog()
        self.keep_screen("caption")
        click(on_close[len(on_close) // 2], y)
        self.assertEqual(self.program.wait_exit(), 0)

    def test_system_menu_close_ends_with_exit_code_0(self):
        # Alt+Space opens the system menu, whose Close is on "C".
        self.focus_dialog()
        self.wait_state(self.probe.focus, ALPHA_EDIT, "focus")
        key("alt+space")
        wait_until(lambda: self.probe.menus() > 0, what="the system menu")
        self.keep_screen("system-menu")
        key("c")
        self.assertEqual(self.program.wait_exit(), 0)


class StartUp(LintroveTest):
    def setUp(self):
        # This class starts its own program.
        pass

    def test_starts_and_draws_without_cursors_folder(self):
        with tempfile.TemporaryDirectory(prefix="lintrove-e2e-") as folder:
            program = Program(self.probe, workdir=folder, exe=copy_exe_alone(folder))
            self.program = program
            self.addCleanup(program.stop)
            program.start()
            self.canvas = Canvas(self.probe)
            self.assertEqual(self.probe.slot(), 0xFF000000)
            points = [(50, 50), (150, 50), (200, 100), (300, 100)]
            self.draw(points, wait_visible=True)
            samples = polyline_points(points)
            self.screen_until(lambda s: all(s.near(*self.canvas.shown_at(*p), BLACK) for p in samples),
                              "stroke", "a black stroke")
            self.focus_dialog()
            key("alt+F4")
            self.assertEqual(program.wait_exit(), 0)
