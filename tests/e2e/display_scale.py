"""The canvas and the palette at a display scale other than 96 DPI, where the
dialog's font makes every control larger (the canvas 510 x 470 inside its edge
at 120 DPI, 574 x 588 at 144; the palette 256 x 236 and 288 x 295): the whole
canvas is painted, a stroke shows under the pointer, and a click on the
palette picks the swatch it shows there. Run in a session whose prefix has
that scale (LINTROVE_SESSION=scale120 or scale144); the checks hold at 96 DPI
too.

Wine 8 gives the program the display's DPI: its windows are as large on
screen as the program makes them. Wine 10, as Windows does for a program that
declares no DPI awareness, also shows its windows stretched by the display's
scale (120/96 at 120 DPI), smoothly: an edge between two colours shows a pixel
of their blend between them, and a line one pixel wide shows grey. There the
checks allow for that, and no more: the blended pixels at the canvas's edge and
between the swatches, a stroke half-way to black, and the stretch's pixels in
the distance from the pointer."""

import math

from harness import BLACK, CANVAS, PALETTE, WHITE, LintroveTest, grab, oracle, shows

# How far from the pointer a mark may show: the bitmap, the client area's
# size, is stretched over the window's, two pixels more each way.
NEAR = 2
# A stroke one pixel wide, stretched smoothly, still covers more than half of
# some screen pixel: that pixel is at least half-way to black.
HALF_WAY = 127
# Shorter runs of one colour along a row of blocks are the blends between two.
BLEND_RUN = 2


def stretch(probe, control):
    """How many screen pixels show one of the program's own along x: 1 unless
    the system shows the program stretched."""
    return probe.client(control)[2] / probe.size(control)[0]


def runs(colours):
    """[(first, last), ...] of the runs of equal colours along a line of pixels."""
    out = []
    start = 0
    for i in range(1, len(colours) + 1):
        if i == len(colours) or colours[i] != colours[start]:
            out.append((start, i - 1))
            start = i
    return out


class CanvasAtScale(LintroveTest):
    def test_the_whole_client_area_is_erased_white(self):
        left, top, right, bottom = self.canvas.rect()
        if stretch(self.probe, CANVAS) != 1:
            # The outermost screen pixels blend the edge with the white inside.
            left, top, right, bottom = left + 1, top + 1, right - 1, bottom - 1
        every_pixel = [(x, y) for y in range(top, bottom) for x in range(left, right)]
        self.session.expect_screen(shows(every_pixel, WHITE, radius=0),
                                   "every pixel of the canvas's client area white", "fresh")

    def test_strokes_show_within_two_pixels_of_the_pointer(self):
        # Across the middle and along the last rows and columns that show: the
        # bitmap's last two rows and columns are the only ones out of sight.
        c = self.canvas
        w, h = c.width, c.height
        rows = [h // 3, h // 2, h - 6, h - 4, h - 3]
        columns = [w // 3, w - 6, w - 4, w - 3]
        for by in rows:
            self.session.draw([(4, by), (w // 2, by), (w - 4, by)])
        for bx in columns:
            self.session.draw([(bx, 4), (bx, h // 2), (bx, h - 4)])
        under = [c.pointer(bx, by) for by in rows for bx in range(4, w - 3, 5)]
        under += [c.pointer(bx, by) for bx in columns for by in range(4, h - 3, 5)]
        scale = stretch(self.probe, CANVAS)
        if scale == 1:
            near, tolerance, what = NEAR, 0, "black"
        else:
            near, tolerance, what = math.ceil(NEAR * scale) + 1, HALF_WAY, "half-way to black or darker"
        self.session.expect_screen(shows(under, BLACK, tolerance=tolerance, radius=near),
                                   "%s within %d pixels of the pointer along every stroke" % (what, near), "strokes")


class PaletteAtScale(LintroveTest):
    def blocks(self, shot):
        """The 12 x 12 blocks as the screen shows them: [(x0, x1)] of the columns
        and [(y0, y1)] of the rows, inclusive, found where the colour changes
        along the palette's top row of blocks and its left column of blocks."""
        left, top, width, height = self.probe.client(PALETTE)
        across = runs([shot.pixel(x, top + 2) for x in range(left, left + width)])
        down = runs([shot.pixel(left + 2, y) for y in range(top, top + height)])
        if stretch(self.probe, PALETTE) != 1:
            across = [(a, b) for a, b in across if b - a + 1 > BLEND_RUN]
            down = [(a, b) for a, b in down if b - a + 1 > BLEND_RUN]
        self.session.expect((len(across), len(down)), (12, 12), "columns and rows of blocks on screen")
        return ([(left + a, left + b) for a, b in across], [(top + a, top + b) for a, b in down])

    def test_a_click_picks_the_swatch_shown_under_it(self):
        # The blocks show the swatch table; each of the 144, clicked at its
        # centre and 2 pixels inside each of its corners, puts the colour shown
        # under the pointer into the colour slot.
        s = self.session
        shot = grab()
        s.save("blocks", shot)
        columns, rows = self.blocks(shot)
        for row, (y0, y1) in enumerate(rows):
            for column, (x0, x1) in enumerate(columns):
                centre = ((x0 + x1) // 2, (y0 + y1) // 2)
                s.expect(shot.pixel(*centre), oracle.swatch_rgb(column, row), "block (%d, %d) on screen"
                         % (column, row), at="screen pixel %s" % (centre,))
        # One place in every block, then the next: each click then changes the
        # slot, and one that picks nothing shows.
        places = [lambda x0, x1, y0, y1: ((x0 + x1) // 2, (y0 + y1) // 2),
                  lambda x0, x1, y0, y1: (x0 + 2, y0 + 2), lambda x0, x1, y0, y1: (x1 - 2, y0 + 2),
                  lambda x0, x1, y0, y1: (x0 + 2, y1 - 2), lambda x0, x1, y0, y1: (x1 - 2, y1 - 2)]
        for place in places:
            for row, (y0, y1) in enumerate(rows):
                for column, (x0, x1) in enumerate(columns):
                    x, y = place(x0, x1, y0, y1)
                    shown = shot.pixel(x, y)
                    s.click(x, y)
                    s.expect_soon(self.probe.slot, 0xFF000000 | (shown[0] << 16) | (shown[1] << 8) | shown[2],
                                  "the colour slot after a click on block (%d, %d)" % (column, row),
                                  at="screen pixel %s" % ((x, y),))
