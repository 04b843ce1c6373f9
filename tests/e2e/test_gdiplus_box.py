"""The "Check GDI+" button: its message box, which leaves the dialog working."""

import re

from harness import BLACK, CHECK_GDIP, LintroveTest, click, grab, key, polyline_points, wait_boxes

VERSION_PATTERN = re.compile(r"^\d+\.\d+\.\d+\.\d+$")


def changed_share(before, after, rect):
    """The share of the screen pixels in rect (left, top, right, bottom) that differ between two shots."""
    left, top, right, bottom = rect
    rows_before, rows_after = before.rgb_rows(rect), after.rgb_rows(rect)
    changed = sum(1 for a, b in zip(rows_before, rows_after) for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
    return changed / max(1, (right - left) * (bottom - top))


class GdiplusVersionBox(LintroveTest):
    def wait_boxes(self, count):
        return wait_boxes(self.probe, count)

    def test_box_shows_the_library_file_version(self):
        before = grab()
        self.press_button(CHECK_GDIP)
        (box,) = self.wait_boxes(1)
        self.assertRegex(box["text"], VERSION_PATTERN)
        self.assertEqual(box["text"], self.probe.version("Gdiplus.dll"))
        # The box is on the screen, painted over most of what its rectangle showed before.
        self.screen_until(lambda shot: changed_share(before, shot, box["rect"]) >= 0.5, "open",
                          "the box painted over its rectangle %s" % (box["rect"],), whole_screen=True)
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
        self.keep_screen("two-boxes", whole_screen=True)

        for remaining in (1, 0):
            box = self.probe.boxes()[0]
            click(*box["ok"])
            self.wait_boxes(remaining)
        self.assertTrue(self.probe.exists())
        # The dialog still answers input after both boxes are gone.
        self.press_button(CHECK_GDIP)
        self.wait_boxes(1)
