"""The "Check GDI+" button: its message box, which leaves the dialog working."""

import re

from harness import BLACK, CHECK_GDIP, LintroveTest, click, key, polyline_points, wait_until

VERSION_PATTERN = re.compile(r"^\d+\.\d+\.\d+\.\d+$")


class GdiplusVersionBox(LintroveTest):
    def wait_boxes(self, count):
        """Waits until exactly count "GDIPlus version" boxes are open; returns them."""
        found = []

        def counted():
            found[:] = self.probe.boxes()
            return len(found) == count

        wait_until(counted, what="%d \"GDIPlus version\" box(es)" % count)
        return list(found)

    def test_box_shows_the_library_file_version(self):
        self.press_button(CHECK_GDIP)
        (box,) = self.wait_boxes(1)
        self.assertRegex(box["text"], VERSION_PATTERN)
        self.assertEqual(box["text"], self.probe.version("Gdiplus.dll"))
        self.screen_until(lambda shot: True, "open", "the box", whole_screen=True)
        key("Return")  # the box's OK button has the focus
        self.wait_boxes(0)
        self.assertTrue(self.probe.exists())

    def test_dialog_keeps_working_while_boxes_are_open(self):
        self.press_button(CHECK_GDIP)
        (first,) = self.wait_boxes(1)
        box_rect = first["rect"]

        # A stroke on the canvas, clear of the box.
        points = [(40, 40), (150, 40), (190, 80), (300, 80)]
        screen_points = [self.canvas.shown_at(*p) for p in points]
        self.assertFalse(any(box_rect[0] <= x < box_rect[2] and box_rect[1] <= y < box_rect[3]
                             for x, y in screen_points), "the box covers the stroke")
        self.draw(points, wait_visible=True)
        samples = polyline_points(points)
        self.screen_until(lambda s: all(s.near(*self.canvas.shown_at(*p), BLACK) for p in samples),
                          "stroke-under-box", "a black stroke drawn while the box is open")

        # A second press of the button opens a second box from inside the first one's loop.
        self.press_button(CHECK_GDIP)
        boxes = self.wait_boxes(2)
        self.assertEqual([b["text"] for b in boxes], [first["text"]] * 2)
        self.screen_until(lambda shot: True, "two-boxes", "two boxes", whole_screen=True)

        for remaining in (1, 0):
            box = self.probe.boxes()[0]
            click(*box["ok"])
            self.wait_boxes(remaining)
        self.assertTrue(self.probe.exists())
        # The dialog still answers input after both boxes are gone.
        self.press_button(CHECK_GDIP)
        self.wait_boxes(1)
