"""What a person sees: the canvas and the palette on the real screen, after
real pointer input."""

from harness import (BLACK, PALETTE, PCT50, TRNS, WHITE, LintroveTest, Miss, all_of, everywhere, grab, nowhere_darker,
                     polyline_points, shows, somewhere_darker, xinput)
import oracle
from oracle import swatch_rgb

HALF = oracle.with_alpha(0, oracle.PRESET_BY_ID[PCT50].alpha)  # black at the "50%" preset
GREY_50 = (0x80, 0x80, 0x80)  # alpha 0x7F black composited over white


class CanvasScreen(LintroveTest):
    def shown(self, points):
        return [self.canvas.shown_at(*p) for p in points]

    def test_fresh_canvas_is_white(self):
        left, top, right, bottom = self.canvas.rect()
        every_pixel = [(x, y) for y in range(top, bottom) for x in range(left, right)]
        self.session.expect_screen(shows(every_pixel, WHITE, radius=0), "every pixel of the canvas's client area white",
                                   "fresh")

    def test_black_stroke_shows_after_release(self):
        points = [(40, 60), (100, 60), (150, 110), (220, 110), (270, 60), (330, 60)]
        self.session.draw(points, shown=True)
        away = [(40, 200), (200, 300), (350, 20), (120, 100)]
        self.session.expect_screen(all_of(shows(self.shown(polyline_points(points)), BLACK),
                                          shows(self.shown(away), WHITE, radius=0)),
                                   "a black polyline on white", "after-release")

    def test_half_alpha_stroke_blends_over_white(self):
        s = self.session
        s.press_button(PCT50)
        s.expect_soon(self.probe.slot, HALF, "the colour slot after 50%")
        points = [(30, 200), (110, 200), (150, 240), (250, 240), (290, 200), (340, 200)]
        s.draw(points, shown=True)
        samples = self.shown(polyline_points(points))
        # The grey is there, and nothing darker is left from the repaints of the stroke.
        s.expect_screen(all_of(shows(samples, GREY_50, 3), nowhere_darker(samples, GREY_50[0] - 3)),
                        "the stroke as 0x80 grey over white", "after-release")

    def test_half_alpha_stroke_is_denser_while_held(self):
        s = self.session
        s.press_button(PCT50)
        s.expect_soon(self.probe.slot, HALF, "the colour slot after 50%")
        points = [(40, 300), (110, 300), (150, 260), (220, 260), (260, 300), (330, 300)]
        s.draw(points, shown=True, hold=True)
        first_segment = self.shown(polyline_points(points[:2], skip_ends=4))
        last_segment = self.shown(polyline_points(points[-2:], skip_ends=4))

        # Five repaints after the first segment was drawn, none of them erasing:
        # it has been composited again each time and is far darker than 0x80.
        s.expect_screen(all_of(somewhere_darker(first_segment, 0x50), shows(last_segment, GREY_50, 3)),
                        "the first segment denser than the last while the button is down", "held")
        s.end_stroke()
        both = first_segment + last_segment
        s.expect_screen(all_of(shows(both, GREY_50, 3), nowhere_darker(both, GREY_50[0] - 3)),
                        "the whole stroke back to 0x80 grey after the release", "released")

    def test_strokes_along_the_bottom_rows_show_under_the_pointer(self):
        # The bitmap has the client's 382 rows and shows stretched to 384: a
        # point shows within two pixels of where the pointer pressed or moved,
        # down to the last rows that fit in the window.
        rows = (352, 366, 374, 379)
        for by in rows:
            self.session.draw([(20, by), (120, by), (240, by), (360, by)], shown=True)
        under = [self.canvas.pointer(bx, by) for by in rows for bx in range(24, 357, 6)]
        self.session.expect_screen(shows(under, BLACK, radius=2),
                                   "black strokes under the pointer along the canvas's bottom rows", "bottom-rows")

    def test_stroke_holds_the_pointer_inside_the_canvas(self):
        s = self.session
        canvas = self.canvas
        s.expect(self.probe.clip() != canvas.confinement, True,
                 "a cursor free of the canvas before the stroke (clip %s)" % (self.probe.clip(),))
        s.draw([(100, 100), (150, 100)], shown=True, hold=True)
        s.expect_soon(self.probe.clip, canvas.confinement, "the cursor's confinement during a stroke")
        palette = self.probe.centre(PALETTE)
        s.move(*palette)
        left, top, right, bottom = canvas.confinement
        x, y = s.wait_until(lambda: (lambda p: p if p != canvas.pointer(150, 100) else None)(xinput.pointer_location()),
                            "the pointer to move towards the palette %s" % (palette,))
        s.expect(left <= x < right and top <= y < bottom, True,
                 "the pointer inside the confinement %s, at %s" % (canvas.confinement, (x, y)))
        s.end_stroke()
        s.move_surely(*palette)  # free again

    def test_transparent_stroke_erases(self):
        s = self.session
        y = 150
        s.draw([(40, y), (120, y), (200, y), (280, y), (340, y)], shown=True)
        s.press_button(TRNS)
        s.expect_soon(self.probe.slot, 0x00000000, "the colour slot after TRNS")
        # Across the black line at x = 190, then back along it from 260 to 330.
        # The moves of each are collinear, so merged moves draw the same pixels.
        s.draw([(190, y - 50), (190, y - 20), (190, y + 20), (190, y + 50)])
        s.draw([(260, y), (290, y), (330, y)])
        canvas = self.canvas

        def column_clear(shot):
            """The crossing at x = 190: some screen column near it white five pixels high."""
            cx, cy = canvas.shown_at(190, y)
            if any(all(shot.pixel(cx + dx, cy + dy) == WHITE for dy in (-2, -1, 0, 1, 2)) for dx in (-1, 0, 1)):
                return None
            return Miss((cx, cy), shot.pixel(cx, cy), WHITE, "a white column 5 pixels high within 1 of it")

        retraced = self.shown([(bx, y) for bx in range(264, 327, 3)])
        kept = self.shown([(bx, y) for bx in list(range(44, 184, 3)) + list(range(196, 254, 3))])
        s.expect_screen(all_of(everywhere(retraced, WHITE, radius=2), shows(kept, BLACK), column_clear),
                        "white where the transparent strokes crossed and retraced the black line, black elsewhere",
                        "after-erase")


class PaletteScreen(LintroveTest):
    def test_swatches_fill_the_control_as_blocks(self):
        s = self.session
        left, top, width, height = self.probe.client(PALETTE)

        def block_points(column, row):
            x0, x1 = left + column * width // 12, left + (column + 1) * width // 12
            y0, y1 = top + row * height // 12, top + (row + 1) * height // 12
            # The centre and four points two pixels inside the block's corners.
            return [((x0 + x1) // 2, (y0 + y1) // 2), (x0 + 2, y0 + 2), (x1 - 3, y0 + 2), (x0 + 2, y1 - 3),
                    (x1 - 3, y1 - 3)]

        blocks = all_of(*[shows(block_points(c, r), swatch_rgb(c, r), radius=0) for r in range(12) for c in range(12)])
        corners = shows([(left, top)], swatch_rgb(0, 0), radius=0)
        far_corner = shows([(left + width - 1, top + height - 1)], swatch_rgb(11, 11), radius=0)
        s.expect_screen(all_of(blocks, corners, far_corner), "the 144 swatches", "swatches")

    def test_every_block_picks_the_swatch_it_shows(self):
        # Blocks are found where a person sees them, from the control's real
        # size; each is clicked in its middle, and the colour slot must take the
        # colour shown there, which is that block's swatch.
        s = self.session
        left, top, width, height = self.probe.client(PALETTE)
        shot = grab()
        shot.save(s.shot_name("blocks"), crop=(left, top, left + width, top + height))
        for row in range(12):
            for column in range(12):
                x = left + (2 * column + 1) * width // 24
                y = top + (2 * row + 1) * height // 24
                shown = shot.pixel(x, y)
                s.expect(shown, swatch_rgb(column, row), "block (%d, %d) on screen" % (column, row),
                         at="screen pixel %s" % ((x, y),))
                s.click(x, y)
                s.expect_soon(self.probe.slot, 0xFF000000 | (shown[0] << 16) | (shown[1] << 8) | shown[2],
                              "the colour slot after a click on block (%d, %d)" % (column, row),
                              at="screen pixel %s" % ((x, y),))

    def test_stroke_draws_in_picked_colour(self):
        s = self.session
        cases = [((3, 4), 40), ((9, 9), 120), ((11, 1), 200), ((5, 11), 280)]
        for (column, row), y in cases:
            with self.subTest(cell=(column, row)):
                rgb = swatch_rgb(column, row)
                s.pick(column, row)
                s.expect_soon(self.probe.slot, 0xFF000000 | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2],
                              "the colour slot after the pick of (%d, %d)" % (column, row))
                points = [(30, y), (100, y), (130, y + 30), (230, y + 30), (260, y), (340, y)]
                s.draw(points, shown=True)
                samples = [self.canvas.shown_at(*p) for p in polyline_points(points)]
                s.expect_screen(shows(samples, rgb), "a stroke in swatch %s" % (rgb,), "row%d-col%d" % (row, column))
