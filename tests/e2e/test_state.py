"""What the alpha group, the palette and the keyboard leave in the program,
read from outside by the probe after real input; and what the probe answers
to a command it cannot answer."""

from harness import ALPHA_EDIT, ALPHA_TRACK, OPQ, PALETTE, PCT25, PCT50, PCT75, TRNS, LintroveTest, expect, xinput
import oracle
from oracle import alpha_from_position, swatch_word, with_alpha

TAB_STOPS = oracle.TAB_STOPS


class AlphaGroup(LintroveTest):
    def expect_alpha_state(self, text, position, slot, after):
        s = self.session
        s.expect_soon(s.field, text, "the alpha field after %s" % after)
        s.expect_soon(self.probe.pos, position, "the slider's position after %s" % after)
        s.expect_soon(self.probe.slot, slot, "the colour slot after %s" % after)

    def test_initial_state(self):
        self.expect_alpha_state(str(oracle.START_FIELD), oracle.START_POSITION, oracle.START_SLOT, "the start")
        self.session.expect(self.probe.focus(), ALPHA_EDIT, "the focus at the start")

    def test_presets_set_field_slider_and_slot_alpha(self):
        s = self.session
        # A picked colour first, so that the presets show they keep red, green and blue.
        s.pick(2, 1)
        red = swatch_word(2, 1)
        s.expect_soon(self.probe.slot, with_alpha(red, 0xFF), "the colour slot after the pick of (2, 1)")
        # From the second down, then the first: each press changes the slot.
        for preset in oracle.PRESETS[1:] + oracle.PRESETS[:1]:
            with self.subTest(button=preset.text):
                s.press_button(preset.control_id)
                self.expect_alpha_state(str(preset.shown), preset.position, with_alpha(red, preset.alpha),
                                        "the preset %s" % preset.text)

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
            s.expect_soon(s.field, str(alpha_from_position(position)),
                          "the field while dragging, at position %d" % position)
            s.expect(self.probe.slot(), oracle.START_SLOT, "the colour slot before the release")
        s.release()
        position = self.probe.pos()
        s.expect(oracle.SLIDER_MIN < position < oracle.SLIDER_MAX, True,
                 "a slider between its ends after the drag (at %d)" % position)
        s.expect_soon(self.probe.slot, with_alpha(0, alpha_from_position(position)), "the colour slot after the release")
        s.expect(s.field(), str(alpha_from_position(position)), "the field after the release")

    def test_arrow_keys_move_field_but_not_slot(self):
        s = self.session
        preset = oracle.PRESET_BY_ID[PCT75]
        slot = with_alpha(0, preset.alpha)
        s.press_button(PCT75)
        self.expect_alpha_state(str(preset.shown), preset.position, slot, "75%")
        # A click on the thumb without a move: the slider takes the focus and
        # the field shows the alpha of its position, one less than the preset's number.
        s.click(*s.thumb())
        s.expect_soon(self.probe.focus, ALPHA_TRACK, "the focus after the click on the thumb")
        self.expect_alpha_state(str(preset.shown - 1), preset.position, slot, "the click on the thumb")
        for keys, position in [("Down", 65), ("Up", 64), ("Down Down Down", 67), ("End", oracle.SLIDER_MAX),
                               ("Home", oracle.SLIDER_MIN)]:
            with self.subTest(keys=keys):
                for name in keys.split():
                    s.key(name)
                s.expect_soon(self.probe.pos, position, "the slider's position after %s" % keys)
                s.expect_soon(s.field, str(alpha_from_position(position)), "the alpha field after %s" % keys)
                s.expect(self.probe.slot(), slot, "the colour slot after %s" % keys)

    def test_typing_in_field_changes_neither_slider_nor_slot(self):
        s = self.session
        preset = oracle.PRESET_BY_ID[PCT50]
        s.press_button(PCT50)
        self.expect_alpha_state(str(preset.shown), preset.position, with_alpha(0, preset.alpha), "50%")
        s.click(*self.probe.centre(ALPHA_EDIT))
        s.expect_soon(self.probe.focus, ALPHA_EDIT, "the focus after the click on the field")
        s.key("End")
        s.type_text("7")
        s.expect_soon(s.field, "%d7" % preset.shown, "the alpha field after typing 7")
        for name in ["BackSpace"] * len("%d7" % preset.shown):
            s.key(name)
        s.type_text("3")
        s.expect_soon(s.field, "3", "the alpha field after typing 3")
        s.expect(self.probe.pos(), preset.position, "the slider's position after typing")
        s.expect(self.probe.slot(), with_alpha(0, preset.alpha), "the colour slot after typing")


class PalettePick(LintroveTest):
    def test_click_picks_cell_of_client_point_with_slider_alpha(self):
        s = self.session
        left, top, width, height = self.probe.client(PALETTE)
        last_row = oracle.SWATCH_ROWS - 1
        s.expect(oracle.pick_cell_in(0, height - 1, width, height)[1], last_row,
                 "the cell row of the palette's last pixel row (height %d)" % height)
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
                s.expect(oracle.pick_cell_in(x, y, width, height), (column, row), "the cell of palette client point %s" % ((x, y),))
                if preset is not None:
                    s.press_button(preset)
                    s.wait_until(lambda: (self.probe.slot() >> 24) == alpha_from_position(self.probe.pos()),
                                 "the preset's alpha")
                position = self.probe.pos()
                s.click(left + x, top + y)
                s.expect_soon(self.probe.slot, oracle.picked_colour(swatch_word(column, row), position),
                              "the colour slot after a click", at="palette client point %s" % ((x, y),))
                s.expect(self.probe.pos(), position, "the slider's position after a pick")


class Keyboard(LintroveTest):
    def test_tab_walks_template_order_from_the_field(self):
        s = self.session
        s.expect(self.probe.focus(), ALPHA_EDIT, "the initial focus")
        s.focus_dialog()
        s.expect_soon(self.probe.focus, ALPHA_EDIT, "the focus after a click on the dialog")
        for expected in TAB_STOPS[1:] + TAB_STOPS[:2]:
            s.key("Tab")
            s.expect_soon(self.probe.focus, expected, "the focus after Tab")
        for expected in [TAB_STOPS[0], TAB_STOPS[-1]]:
            s.key("shift+Tab")
            s.expect_soon(self.probe.focus, expected, "the focus after Shift+Tab")


class ProbeCommands(LintroveTest):
    start_program = False  # what the probe answers without a program

    def test_wrong_arguments_unknown_commands_and_no_dialog(self):
        cases = [
            ("nonsense", "error unknown command"),
            ("slot 1", "error usage: slot"),
            ("window", "error usage: window ID"),
            ("window x", "error usage: window ID"),
            ("window 1001 5", "error usage: window ID"),
            ("hit 1", "error usage: hit X Y"),
            ("hit 1 2 3 4", "error usage: hit X Y"),
            ("word", "error usage: word X Y [X Y ...]"),
            ("word 1 2 3", "error usage: word X Y [X Y ...]"),
            ("version", "error usage: version FILE"),
            ("exists", "0"),
            ("slot", "none"),
            ("window 1001", "none"),
            ("word 1 2 3 4", "none"),
            ("letgo", "none"),
            ("version no_such_file.dll", "none"),
        ]
        for command, answer in cases:
            with self.subTest(command=command):
                expect(self.probe.ask(command), answer, "the probe's answer to %r" % command)
