"""What the alpha group, the palette and the keyboard leave in the program,
read from outside by the probe after real input."""

from harness import (ALPHA_EDIT, ALPHA_TRACK, CHECK_GDIP, OPQ, PALETTE, PCT25, PCT50, PCT75, TRNS, WHITE,
                     LintroveTest, click, grab, key, move, pick, press, release, type_text, wait_until)
import oracle
from oracle import alpha_from_position, swatch_word, with_alpha

TAB_STOPS = oracle.TAB_STOPS


class AlphaGroup(LintroveTest):
    def assert_alpha_state(self, text, position, slot):
        self.wait_state(lambda: self.probe.text(ALPHA_EDIT), text, "alpha field")
        self.wait_state(self.probe.pos, position, "slider position")
        self.wait_state(self.probe.slot, slot, "colour slot")

    def thumb_centre(self):
        """The slider's thumb, found on screen: the rows of the slider much wider
        than its channel."""
        left, top, right, bottom = self.probe.window(ALPHA_TRACK)
        shot = grab()
        rows = []
        for y in range(top, bottom):
            whites = [x for x in range(left, right) if shot.pixel(x, y) == WHITE]
            if len(whites) >= (right - left) // 2:
                rows.append((y, whites))
        self.assertTrue(rows, "no thumb found on the slider")
        y = (rows[0][0] + rows[-1][0]) // 2
        xs = rows[len(rows) // 2][1]
        return (min(xs) + max(xs)) // 2, y

    def moved_below(self, previous):
        position = self.probe.pos()
        return position if position > previous else None

    def test_initial_state(self):
        self.assert_alpha_state(str(oracle.START_FIELD), oracle.START_POSITION, oracle.START_SLOT)
        self.assertEqual(self.probe.focus(), ALPHA_EDIT)

    def test_presets_set_field_slider_and_slot_alpha(self):
        # A picked colour first, so that the presets show they keep red, green and blue.
        pick(self.probe, 2, 1)
        red = swatch_word(2, 1)
        self.wait_state(self.probe.slot, with_alpha(red, 0xFF), "colour slot after the pick")
        # From the second down, then the first: each press changes the slot.
        for preset in oracle.PRESETS[1:] + oracle.PRESETS[:1]:
            with self.subTest(button=preset.text):
                self.press_button(preset.control_id)
                self.assert_alpha_state(str(preset.shown), preset.position, with_alpha(red, preset.alpha))

    def test_thumb_drag_shows_alpha_and_applies_it_on_release(self):
        x, y = self.thumb_centre()
        move(x, y)
        press()
        positions = []
        for step in range(1, 6):
            move(x, y + 12 * step)
            previous = positions[-1] if positions else 0
            positions.append(wait_until(lambda: self.moved_below(previous), what="the slider to follow the drag"))
            # The field follows every move of the thumb; the slot waits for the release.
            self.wait_state(lambda: self.probe.text(ALPHA_EDIT), str(alpha_from_position(self.probe.pos())), "field while dragging")
            self.assertEqual(self.probe.slot(), oracle.START_SLOT, "the slot changed before the release")
        release()
        position = self.probe.pos()
        self.assertTrue(oracle.SLIDER_MIN < position < oracle.SLIDER_MAX, position)
        self.wait_state(self.probe.slot, with_alpha(0, alpha_from_position(position)), "colour slot after the release")
        self.assertEqual(self.probe.text(ALPHA_EDIT), str(alpha_from_position(position)))

    def test_arrow_keys_move_field_but_not_slot(self):
        preset = oracle.PRESET_BY_ID[PCT75]
        slot = with_alpha(0, preset.alpha)
        self.press_button(PCT75)
        self.assert_alpha_state(str(preset.shown), preset.position, slot)
        # A click on the thumb without a move: the slider takes the focus and
        # the field shows the alpha of its position, one less than the preset's number.
        click(*self.thumb_centre())
        self.wait_state(self.probe.focus, ALPHA_TRACK, "focus after the click on the thumb")
        self.assert_alpha_state(str(preset.shown - 1), preset.position, slot)
        for keys, position in [("Down", 65), ("Up", 64), ("Down Down Down", 67), ("End", oracle.SLIDER_MAX),
                               ("Home", oracle.SLIDER_MIN)]:
            with self.subTest(keys=keys):
                for name in keys.split():
                    key(name)
                self.wait_state(self.probe.pos, position, "slider position")
                self.wait_state(lambda: self.probe.text(ALPHA_EDIT), str(alpha_from_position(position)), "alpha field")
                self.assertEqual(self.probe.slot(), slot, "a key changed the colour slot")

    def test_typing_in_field_changes_neither_slider_nor_slot(self):
        preset = oracle.PRESET_BY_ID[PCT50]
        self.press_button(PCT50)
        self.assert_alpha_state(str(preset.shown), preset.position, with_alpha(0, preset.alpha))
        click(*self.probe.centre(ALPHA_EDIT))
        self.wait_state(self.probe.focus, ALPHA_EDIT, "focus after the click on the field")
        key("End")
        type_text("7")
        self.wait_state(lambda: self.probe.text(ALPHA_EDIT), "%d7" % preset.shown, "alpha field after typing")
        for name in ["BackSpace"] * len("%d7" % preset.shown):
            key(name)
        type_text("3")
        self.wait_state(lambda: self.probe.text(ALPHA_EDIT), "3", "alpha field after typing")
        self.assertEqual(self.probe.pos(), preset.position)
        self.assertEqual(self.probe.slot(), with_alpha(0, preset.alpha))


class PalettePick(LintroveTest):
    def test_click_picks_cell_of_client_point_with_slider_alpha(self):
        left, top, width, height = self.probe.client(PALETTE)
        last_row = oracle.SWATCH_ROWS - 1
        self.assertEqual(oracle.pick_cell(0, height - 1)[1], last_row,
                         "a %d-pixel-high palette: its last pixel row should be in cell row %d" % (height, last_row))
        # Each pick changes the slot, so that a pick that did nothing shows.
        cases = [  # preset to press first (None: none), client point, cell
            (None, (40, 20), (2, 1)),
            (None, (0, 0), (0, 0)),
            (PCT75, (16, 16), (1, 1)),
            (None, (15, 15), (0, 0)),
            (PCT25, (100, 100), (6, 6)),
            (None, (width - 1, 30), (11, 1)),
            (OPQ, (width - 1, height - 1), (11, 11)),
            (None, (70, height - 1), (4, 11)),  # the lowest strip of the control
            (TRNS, (130, 90), (8, 5)),
        ]
        for preset, (x, y), (column, row) in cases:
            with self.subTest(point=(x, y)):
                self.assertEqual(oracle.pick_cell(x, y), (column, row))
                if preset is not None:
                    self.press_button(preset)
                    self.wait_until_slot_alpha_settles()
                position = self.probe.pos()
                click(left + x, top + y)
                self.wait_state(self.probe.slot, oracle.picked_colour(swatch_word(column, row), position),
                                "colour slot after a click at palette client %s" % ((x, y),))
                self.assertEqual(self.probe.pos(), position, "a pick moved the slider")

    def wait_until_slot_alpha_settles(self):
        wait_until(lambda: (self.probe.slot() >> 24) == alpha_from_position(self.probe.pos()),
                   what="the preset's alpha")


class Keyboard(LintroveTest):
    def test_tab_walks_template_order_from_the_field(self):
        self.assertEqual(self.probe.focus(), ALPHA_EDIT, "the initial focus")
        self.focus_dialog()
        self.wait_state(self.probe.focus, ALPHA_EDIT, "focus after a click on the dialog")
        for expected in TAB_STOPS[1:] + TAB_STOPS[:2]:
            key("Tab")
            self.wait_state(self.probe.focus, expected, "focus after Tab")
        for expected in [TAB_STOPS[0], TAB_STOPS[-1]]:
            key("shift+Tab")
            self.wait_state(self.probe.focus, expected, "focus after Shift+Tab")
