"""The process as a whole: which keys end it, its exit code, and a start from a
folder without cursor files."""

import tempfile

import oracle

from harness import (ALPHA_EDIT, BLACK, OPQ, PCT25, PCT50, PCT75, LintroveTest, copy_exe_alone, polyline_points,
                     shows, xinput)

HTCLOSE = 20  # WM_NCHITTEST: the close box


class Ending(LintroveTest):
    def test_escape_and_enter_leave_the_dialog_running(self):
        s = self.session
        s.focus_dialog()
        s.expect_soon(self.probe.focus, ALPHA_EDIT, "the focus after a click on the dialog")
        # Keys are handled in order: once the Tab after a key has moved the
        # focus on, the key before it has been handled too.
        for name, focus_after in [("Return", OPQ), ("Escape", PCT50), ("Tab", PCT75)]:
            with self.subTest(key=name):
                s.key(name)
                if name != "Tab":
                    s.key("Tab")
                s.expect_soon(self.probe.focus, focus_after, "the focus after %s and Tab" % name)
                s.expect(s.program.running(), True, "the program running after %s" % name)
        # Enter on a focused preset presses it, and the dialog stays.
        s.key("Return")
        preset = oracle.PRESET_BY_ID[PCT75]
        s.expect_soon(s.field, str(preset.shown), "the alpha field after Enter on 75%")
        s.expect_soon(self.probe.slot, oracle.with_alpha(0, preset.alpha), "the colour slot after Enter on 75%")
        s.key("Escape")
        s.key("Tab")
        s.expect_soon(self.probe.focus, PCT25, "the focus after Escape and Tab")
        s.expect(s.program.running(), True, "the program running after Escape")
        s.expect(self.probe.exists(), True, "the dialog after Escape")

    def test_alt_f4_ends_with_exit_code_0(self):
        s = self.session
        s.focus_dialog()
        s.expect_soon(self.probe.focus, ALPHA_EDIT, "the focus after a click on the dialog")
        xinput.key("alt+F4")  # it ends the program: nothing is left to settle
        s.expect(s.program.wait_exit(), 0, "the exit code after Alt+F4")
        s.wait_until(lambda: not self.probe.exists(), "the dialog to go")

    def test_close_box_ends_with_exit_code_0(self):
        # Wine draws the frame itself, as Windows does: the close box is the
        # caption's rightmost button. It is found by asking the dialog what lies
        # under points along the caption, and clicked.
        s = self.session
        _, _, right, _ = self.probe.window(0)
        y = s.caption_point()[1]
        on_close = [x for x in range(right - 1, right - 80, -1) if self.probe.hit(x, y) == HTCLOSE]
        s.expect(bool(on_close), True, "a close box (hit test %d) along the caption at y = %d" % (HTCLOSE, y))
        s.focus_dialog()
        s.save("caption")
        xinput.click_at(on_close[len(on_close) // 2], y)  # it ends the program
        s.expect(s.program.wait_exit(), 0, "the exit code after a click on the close box")

    def test_system_menu_close_ends_with_exit_code_0(self):
        # Alt+Space opens the system menu, whose Close is on "C".
        s = self.session
        s.focus_dialog()
        s.expect_soon(self.probe.focus, ALPHA_EDIT, "the focus after a click on the dialog")
        s.key("alt+space")
        s.wait_until(lambda: self.probe.menus() > 0, "the system menu")
        s.save("system-menu")
        xinput.key("c")  # it ends the program: nothing is left to settle
        s.expect(s.program.wait_exit(), 0, "the exit code after the system menu's Close")


class StartUp(LintroveTest):
    start_program = False  # each test starts its own

    def test_starts_and_draws_without_cursors_folder(self):
        with tempfile.TemporaryDirectory(prefix="lintrove-e2e-") as folder:
            s = self.start_session(workdir=folder, exe=copy_exe_alone(folder))
            s.expect(self.probe.slot(), 0xFF000000, "the colour slot at the start")
            points = [(50, 50), (150, 50), (200, 100), (300, 100)]
            s.draw(points, shown=True)
            s.expect_screen(shows([s.canvas.shown_at(*p) for p in polyline_points(points)], BLACK), "a black stroke",
                            "stroke")
            s.focus_dialog()
            xinput.key("alt+F4")  # it ends the program: nothing is left to settle
            s.expect(s.program.wait_exit(), 0, "the exit code after Alt+F4")
            s.end()
