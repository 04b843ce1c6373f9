"""The "Check GDI+" button: its message box, which leaves the dialog working."""

import re

from harness import BLACK, CHECK_GDIP, LintroveTest, Miss, grab, polyline_points, shows

VERSION_PATTERN = re.compile(r"^\d+\.\d+\.\d+\.\d+$")


def changed_share(before, after, rect):
    """The share of the screen pixels in rect (left, top, right, bottom) that differ between two shots."""
    left, top, right, bottom = rect
    rows_before, rows_after = before.rgb_rows(rect), after.rgb_rows(rect)
    changed = sum(1 for a, b in zip(rows_before, rows_after) for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
    return changed / max(1, (right - left) * (bottom - top))


class GdiplusVersionBox(LintroveTest):
    def test_box_shows_the_library_file_version(self):
        s = self.session
        before = grab()
        s.press_button(CHECK_GDIP)
        (box,) = s.wait_boxes(1)
        s.expect(bool(VERSION_PATTERN.match(box["text"])), True, "four dotted numbers in the box (%r)" % box["text"])
        s.expect(box["text"], self.probe.version("Gdiplus.dll"), "the box's text: gdiplus.dll's file version")

        # The box is on the screen, painted over most of what its rectangle showed before.
        def painted_over(shot):
            share = changed_share(before, shot, box["rect"])
            return None if share >= 0.5 else Miss(box["rect"][:2], "%.0f %% changed" % (100 * share),
                                                   "at least 50 % of the box's rectangle changed")

        s.expect_screen(painted_over, "the box painted over its rectangle %s" % (box["rect"],), "open",
                        whole_screen=True)
        s.key("Return")  # the box's OK button has the focus
        s.wait_boxes(0)
        s.expect(self.probe.exists(), True, "the dialog after the box closed")

    def test_dialog_keeps_working_while_boxes_are_open(self):
        s = self.session
        s.press_button(CHECK_GDIP)
        (first,) = s.wait_boxes(1)
        box_rect = first["rect"]

        # A stroke on the canvas, clear of the box.
        points = [(40, 40), (150, 40), (190, 80), (300, 80)]
        screen_points = [self.canvas.shown_at(*p) for p in points]
        s.expect([p for p in screen_points if box_rect[0] <= p[0] < box_rect[2] and box_rect[1] <= p[1] < box_rect[3]],
                 [], "the stroke's points under the box %s" % (box_rect,), kind="harness")
        s.draw(points, shown=True)
        s.expect_screen(shows([self.canvas.shown_at(*p) for p in polyline_points(points)], BLACK),
                        "a black stroke drawn while the box is open", "stroke-under-box")

        # A second press of the button opens a second box from inside the first one's loop.
        s.press_button(CHECK_GDIP)
        boxes = s.wait_boxes(2)
        s.expect([b["text"] for b in boxes], [first["text"]] * 2, "the two boxes' texts")
        s.save("two-boxes", whole_screen=True)

        for remaining in (1, 0):
            box = self.probe.boxes()[0]
            s.click(*box["ok"])
            s.wait_boxes(remaining)
        s.expect(self.probe.exists(), True, "the dialog after both boxes closed")
        # The dialog still answers input after both boxes are gone.
        s.press_button(CHECK_GDIP)
        s.wait_boxes(1)
