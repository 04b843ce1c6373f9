"""What a person sees: the canvas and the palette on the real screen, after
real pointer input."""

from harness import (BLACK, PALETTE, PCT50, TRNS, WHITE, LintroveTest, click, end_stroke, grab, move, move_surely,
                     pick, pointer_location, polyline_points, wait_until)
import oracle
from oracle import swatch_rgb

HALF = oracle.with_alpha(0, oracle.PRESET_BY_ID[PCT50].alpha)  # black at the "50%" preset
GREY_50 = (0x80, 0x80, 0x80)  # alpha 0x7F black composited over white


class CanvasScreen(LintroveTest):
    def test_fresh_canvas_is_white(self):
        left, top, right, bottom = self.canvas.rect()

        def all_white(shot):
            return all(shot.pixel(x, y) == WHITE for y in range(top, bottom) for x in range(left, right))

        self.screen_until(all_white, "fresh", "every pixel of the canvas's client area white")

    def test_black_stroke_shows_after_release(self):
        points = [(40, 60), (100, 60), (150, 110), (220, 110), (270, 60), (330, 60)]
        self.draw(points, wait_visible=True)
        samples = polyline_points(points)
        away = [(40, 200), (200, 300), (350, 20), (120, 100)]

        def done(shot):
            return (all(shot.near(*self.canvas.shown_at(*p), BLACK) for p in samples)
                    and all(shot.pixel(*self.canvas.shown_at(*p)) == WHITE for p in away))

        self.screen_until(done, "after-release", "a black polyline on white")

    def test_half_alpha_stroke_blends_over_white(self):
        self.press_button(PCT50)
        self.wait_state(self.probe.slot, HALF, "colour slot")
        points = [(30, 200), (110, 200), (150, 240), (250, 240), (290, 200), (340, 200)]
        self.draw(points, wait_visible=True)
        samples = polyline_points(points)

        def blended(shot):
            # The grey is there, and nothing darker is left from the repaints of the stroke.
            return all(shot.near(*self.canvas.shown_at(*p), GREY_50, 3)
                       and shot.darkest(*self.canvas.shown_at(*p)) >= GREY_50[0] - 3 for p in samples)

        self.screen_until(blended, "after-release", "the stroke as 0x80 grey over white")

    def test_half_alpha_stroke_is_denser_while_held(self):
        self.press_button(PCT50)
        self.wait_state(self.probe.slot, HALF, "colour slot")
        points = [(40, 300), (110, 300), (150, 260), (220, 260), (260, 300), (330, 300)]
        self.draw(points, wait_visible=True, hold=True)
        first_segment = polyline_points(points[:2], skip_ends=4)
        last_segment = polyline_points(points[-2:], skip_ends=4)

        # Five repaints after the first segment was drawn, none of them erasing:
        # it has been composited again each time and is far darker than 0x80.
        def denser(shot):
            return (all(shot.darkest(*self.canvas.shown_at(*p)) <= 0x50 for p in first_segment)
                    and all(shot.near(*self.canvas.shown_at(*p), GREY_50, 3) for p in last_segment))

        self.screen_until(denser, "held", "the first segment denser than the last while the button is down")
        end_stroke(self.canvas)

        def true_blend(shot):
            return all(shot.near(*self.canvas.shown_at(*p), GREY_50, 3)
                       and shot.darkest(*self.canvas.shown_at(*p)) >= GREY_50[0] - 3
                       for p in first_segment + last_segment)

        self.screen_until(true_blend, "released", "the whole stroke back to 0x80 grey after the release")

    def test_strokes_along_the_bottom_rows_show_under_the_pointer(self):
        # The bitmap has the client's 382 rows and shows stretched to 384: a
        # point shows within two pixels of where the pointer pressed or moved,
        # down to the last rows that fit in the window.
        rows = (352, 366, 374, 379)
        for by in rows:
            self.draw([(20, by), (120, by), (240, by), (360, by)], wait_visible=True)
        samples = [(bx, by) for by in rows for bx in range(24, 357, 6)]

        def under_pointer(shot):
            return all(shot.near(*self.canvas.pointer(*p), BLACK, radius=2) for p in samples)

        self.screen_until(under_pointer, "bottom-rows", "black strokes under the pointer along the canvas's bottom rows")

    def test_stroke_holds_the_pointer_inside_the_canvas(self):
        canvas = self.canvas
        self.assertNotEqual(self.probe.clip(), canvas.confinement)
        self.draw([(100, 100), (150, 100)], wait_visible=True, hold=True)
        self.wait_state(self.probe.clip, canvas.confinement, "cursor confinement during a stroke")
        palette = self.probe.centre(PALETTE)
        move(*palette)
        left, top, right, bottom = canvas.confinement
        x, y = wait_until(lambda: (lambda p: p if p != canvas.pointer(150, 100) else None)(pointer_location()),
                          what="the pointer to move")
        self.assertTrue(left <= x < right and top <= y < bottom, "pointer left the canvas: %s" % ((x, y),))
        end_stroke(canvas)
        move_surely(*palette)  # free again

    def test_transparent_stroke_erases(self):
        y = 150
        self.draw([(40, y), (120, y), (200, y), (280, y), (340, y)], wait_visible=True)
        self.press_button(TRNS)
        self.wait_state(self.probe.slot, 0x00000000, "colour slot")
        # Across the black line at x = 190, then back along it from 260 to 330.
        # The moves of each are collinear, so merged moves draw the same pixels.
        self.draw([(190, y - 50), (190, y - 20), (190, y + 20), (190, y + 50)])
        self.draw([(260, y), (290, y), (330, y)])
        canvas = self.canvas

        def column_clear(shot, bx):
            cx, cy = canvas.shown_at(bx, y)
            return any(all(shot.pixel(cx + dx, cy + dy) == WHITE for dy in (-2, -1, 0, 1, 2)) for dx in (-1, 0, 1))

        def erased(shot):
            retraced_white = all(shot.farthest(*canvas.shown_at(bx, y), WHITE, radius=2) == 0
                                 for bx in range(264, 327, 3))
            kept_black = all(shot.near(*canvas.shown_at(bx, y), BLACK)
                             for bx in list(range(44, 184, 3)) + list(range(196, 254, 3)))
            return retraced_white and kept_black and column_clear(shot, 190)

        self.screen_until(erased, "after-erase",
                          "white where the transparent strokes crossed and retraced the black line, black elsewhere")


class PaletteScreen(LintroveTest):
    def test_swatches_fill_the_control_as_blocks(self):
        left, top, width, height = self.probe.client(PALETTE)

        def block_points(column, row):
            x0, x1 = left + column * width // 12, left + (column + 1) * width // 12
            y0, y1 = top + row * height // 12, top + (row + 1) * height // 12
            # The centre and four points two pixels inside the block's corners.
            return [((x0 + x1) // 2, (y0 + y1) // 2), (x0 + 2, y0 + 2), (x1 - 3, y0 + 2), (x0 + 2, y1 - 3),
                    (x1 - 3, y1 - 3)]

        def wrong_blocks(shot):
            return [(c, r) for r in range(12) for c in range(12)
                    if any(shot.pixel(x, y) != swatch_rgb(c, r) for x, y in block_points(c, r))]

        shot = self.screen_until(lambda s: not wrong_blocks(s), "swatches", "the 144 swatches")
        self.assertEqual(shot.pixel(left, top), swatch_rgb(0, 0))
        self.assertEqual(shot.pixel(left + width - 1, top + height - 1), swatch_rgb(11, 11))

    def test_every_block_picks_the_swatch_it_shows(self):
        # Blocks are found where a person sees them, from the control's real
        # size; each is clicked in its middle, and the colour slot must take the
        # colour shown there, which is that block's swatch.
        left, top, width, height = self.probe.client(PALETTE)
        shot = grab()
        shot.save(self.shot_name("blocks"), crop=(left, top, left + width, top + height))
        for row in range(12):
            for column in range(12):
                x = left + (2 * column + 1) * width // 24
                y = top + (2 * row + 1) * height // 24
                shown = shot.pixel(x, y)
                self.assertEqual(shown, swatch_rgb(column, row), "block (%d, %d) on screen" % (column, row))
                click(x, y)
                self.wait_state(self.probe.slot, 0xFF000000 | (shown[0] << 16) | (shown[1] << 8) | shown[2],
                                "colour slot after a click on block (%d, %d)" % (column, row))

    def test_stroke_draws_in_picked_colour(self):
        cases = [((3, 4), 40), ((9, 9), 120), ((11, 1), 200), ((5, 11), 280)]
        for (column, row), y in cases:
            with self.subTest(cell=(column, row)):
                rgb = swatch_rgb(column, row)
                pick(self.probe, column, row)
                self.wait_state(self.probe.slot, 0xFF000000 | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2],
                                "colour slot")
                points = [(30, y), (100, y), (130, y + 30), (230, y + 30), (260, y), (340, y)]
                self.draw(points, wait_visible=True)
                samples = polyline_points(points)
                self.screen_until(
                    lambda s: all(s.near(*self.canvas.shown_at(*p), rgb) for p in samples),
                    "row%d-col%d" % (row, column), "a stroke in swatch %s" % (rgb,))
