"""The canvas on screen: where a press addresses a bitmap pixel, where a
bitmap pixel shows, and the points along a stroke."""

from .control_ids import CANVAS



class Canvas:
    def __init__(self, probe):
        self.probe = probe
        self.left, self.top, self.client_width, self.client_height = probe.client(CANVAS)
        # The bitmap has the client area's size as the program sees it: on
        # screen the same, unless the system shows the program stretched to
        # the display's scale, where the program's pixels are larger.
        self.width, self.height = probe.size(CANVAS)
        left, top, right, bottom = probe.window(CANVAS)
        # The canvas shows its bitmap stretched over a rectangle of its
        # window's size from the client origin.
        self.paint_width, self.paint_height = right - left, bottom - top
        # During a stroke the cursor is held inside the static edge.
        self.confinement = (left + 1, top + 1, right - 1, bottom - 1)
        # A point on the dialog just left of the canvas.
        self.outside = (left - 3, top + 10)

    def pointer(self, bx, by):
        """The screen point whose press or move addresses bitmap pixel (bx, by):
        the middle of the screen pixels that show that pixel of the client area."""
        return (self.left + int((bx + 0.5) * self.client_width / self.width),
                self.top + int((by + 0.5) * self.client_height / self.height))

    def shown_at(self, bx, by):
        """The screen pixel where bitmap pixel (bx, by) shows: the bitmap is
        stretched from the client size into the window-sized paint rectangle."""
        return self.left + self.shown_along(bx, 0), self.top + self.shown_along(by, 1)

    def shown_along(self, b, axis):
        """The client pixel, along x (axis 0) or y (1), where bitmap pixel b shows."""
        size, paint = (self.width, self.paint_width) if axis == 0 else (self.height, self.paint_height)
        return int((b + 0.5) * paint / size)

    def source_along(self, s, axis):
        """The bitmap pixel that client pixel s shows, along x (axis 0) or y (1)."""
        size, paint = (self.width, self.paint_width) if axis == 0 else (self.height, self.paint_height)
        return min(int((s + 0.5) * size / paint), size - 1)

    def rect(self):
        return self.left, self.top, self.left + self.client_width, self.top + self.client_height


def line_points(a, b, step=3):
    """Bitmap points along the segment a-b, ends included, every few pixels."""
    (x0, y0), (x1, y1) = a, b
    n = max(1, max(abs(x1 - x0), abs(y1 - y0)) // step)
    return [(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n)) for i in range(n + 1)]


def polyline_points(points, step=3, skip_ends=0):
    """Bitmap points along a polyline; skip_ends drops that many pixels at each end of each segment."""
    out = []
    for a, b in zip(points, points[1:]):
        for p in line_points(a, b, step):
            if skip_ends and (max(abs(p[0] - a[0]), abs(p[1] - a[1])) < skip_ends
                              or max(abs(p[0] - b[0]), abs(p[1] - b[1])) < skip_ends):
                continue
            out.append(p)
    return out
