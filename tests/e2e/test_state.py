"""What the alpha group, the palette and the keyboard leave in the program,
read from outside by the probe after real input."""

from harness import (ALPHA_EDIT, ALPHA_TRACK, CHECK_GDIP, OPQ, PALETTE, PCT25, PCT50, PCT75, TRNS, Hex,
                     LintroveTest, xinput)
from swatch_rules import swatch_word


def with_alpha(rgb, alpha):
    return Hex(((alpha << 24) | (rgb & 0x00FFFFFF)) & 0xFFFFFFFF)


class AlphaGroup(LintroveTest):
    def expect_alpha_state(self, text, position, slot, after):
        s = self.session
        s.expect_soon(s.field, text, "the alpha field after %s" % after)
        s.expect_soon(self.probe.pos, position, "the slider's position after %s" % after)
        s.expect_soon(self.probe.slot, slot, "the colour slot after %s" % after)

    def test_initial_state(self):
        self.expect_alpha_state("255", 0, 0xFF000000, "the start")
        self.session.expect(self.probe.focus(), ALPHA_EDIT, "the focus at the start")

    def test_presets_set_field_slider_and_slot_alpha(self):
        s = self.session
        # A picked colour first, so that the presets show they keep red, green and blue.
        s.pick(2, 1)
        red = swatch_word(2, 1)
        s.expect_soon(self.probe.slot, with_alpha(red, 0xFF), "the colour slot after the pick of (2, 1)")
        cases = [  # button, field, slider position, alpha in the slot
            (PCT75, "192", 64, 0xBF),
            (PCT50, "128", 128, 0x7F),
            (PCT25, "64", 192, 0x3F),
            (TRNS, "0", 255, 0x00),
            (OPQ, "255", 0, 0xFF),
        ]
        for button, text, position, alpha in cases:
            with self.subTest(button=button):
                s.press_button(button)
                self.expect_alpha_state(text, position, with_alpha(red, alpha), "the preset %d" % button)

    def test_thumb_drag_shows_alpha_and_applies_it_on_release(self):
        s = self.session
        x, y = s.thumb()
        xinput.move_surely(x, y)
        s.press()
        position = 0
        for step in range(1, 6):
            s.move(x, y + 12 * step)
            previous = position
            position = s.wait_until(lambda: (lambda p: p if p > previous else None)(self.probe.pos()),
                                    "the slider to follow the drag below %d" % previous)
            # The field follows every move of the thumb; the slot waits for the release.
            s.expect_soon(s.field, str(255 - position), "the field while dragging, at position %d" % position)
            s.expect(self.probe.slot(), 0xFF000000, "the colour slot before the release")
        s.release()
        position = self.probe.pos()
        s.expect(0 < position < 255, True, "a slider between its ends after the drag (at %d)" % position)
        s.expect_soon(self.probe.slot, with_alpha(0, 255 - position), "the colour slot after the release")
        s.expect(s.field(), str(255 - position), "the field after the release")

    def test_arrow_keys_move_field_but_not_slot(self):
        s = self.session
        s.press_button(PCT75)
        self.expect_alpha_state("192", 64, 0xBF000000, "75%")
        # A click on the thumb without a move: the slider takes the focus and
        # the field shows 255 - 64.
        s.click(*s.thumb())
        s.expect_soon(self.probe.focus, ALPHA_TRACK, "the focus after the click on the thumb")
        self.expect_alpha_state("191", 64, 0xBF000000, "the click on the thumb")
        for keys, text, position in [("Down", "190", 65), ("Up", "191", 64), ("Down Down Down", "188", 67),
                                      ("End", "0", 255), ("Home", "255", 0)]:
            with self.subTest(keys=keys):
                for name in keys.split():
                    s.key(name)
                s.expect_soon(self.probe.pos, position, "the slider's position after %s" % keys)
                s.expect_soon(s.field, text, "the alpha field after %s" % keys)
                s.expect(self.probe.slot(), 0xBF000000, "the colour slot after %s" % keys)

    def test_typing_in_field_changes_neither_slider_nor_slot(self):
        s = self.session
        s.press_button(PCT50)
        self.expect_alpha_state("128", 128, 0x7F000000, "50%")
        s.click(*self.probe.centre(ALPHA_EDIT))
        s.expect_soon(self.probe.focus, ALPHA_EDIT, "the focus after the click on the field")
        s.key("End")
        s.type_text("7")
        s.expect_soon(s.field, "1287", "the alpha field after typing 7")
        for name in ["BackSpace"] * 4:
            s.key(name)
        s.type_text("3")
        s.expect_soon(s.field, "3", "the alpha field after typing 3")
        s.expect(self.probe.pos(), 128, "the slider's position after typing")
        s.expect(self.probe.slot(), 0x7F000000, "the colour slot after typing")


class PalettePick(LintroveTest):
    def test_click_picks_cell_of_client_point_with_slider_alpha(self):
        s = self.session
        left, top, width, height = self.probe.client(PALETTE)
        s.expect((height - 1) >> 4, 11, "the cell row of the palette's last pixel row (height %d)" % height)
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
                s.expect((x >> 4, y >> 4), (column, row), "the cell of palette client point %s" % ((x, y),))
                if preset is not None:
                    s.press_button(preset)
                    s.wait_until(lambda: (self.probe.slot() >> 24) == 255 - self.probe.pos(), "the preset's alpha")
                position = self.probe.pos()
                s.click(left + x, top + y)
                s.expect_soon(self.probe.slot, with_alpha(swatch_word(column, row), 255 - position),
                              "the colour slot after a click", at="palette client point %s" % ((x, y),))
                s.expect(self.probe.pos(), position, "the slider's position after a pick")


class Keyboard(LintroveTest):
    def test_tab_walks_template_order_from_the_field(self):
        s = self.session
        s.expect(self.probe.focus(), ALPHA_EDIT, "the initial focus")
        s.focus_dialog()
        s.expect_soon(self.probe.focus, ALPHA_EDIT, "the focus after a click on the dialog")
        for expected in [OPQ, PCT50, PCT75, PCT25, TRNS, CHECK_GDIP, ALPHA_EDIT, OPQ]:
            s.key("Tab")
            s.expect_soon(self.probe.focus, expected, "the focus after Tab")
        for expected in [ALPHA_EDIT, CHECK_GDIP]:
            s.key("shift+Tab")
            s.expect_soon(self.probe.focus, expected, "the focus after Shift+Tab")
