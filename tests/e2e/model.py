"""An independent model of what a running Lintrove holds and shows, for the
random sessions to check the program against step by step.

It follows the program's documented rules, never its code, and takes each of
them from the tests' oracle (tests/oracle): the line's pixels, the alpha rule
with the five presets, the swatch table and the pick's cell (the block that
the palette shows under the cursor when the press is handled, x >> 4, y >> 4
outside the palette; a row outside the table leaves the colour slot as it
was, the program's choice where the rules leave it open).
Its own are the rule that a keyboard
move of the slider changes only the field until the next release of the
slider, preset or pick, the cursor held inside the canvas's client area during
a stroke, and the "Check GDI+" box, which changes none of these.

State: the canvas bitmap's words (row-major, WIDTH x HEIGHT), the colour slot,
the slider position, the field's text, the keyboard focus as far as the slider
is concerned, and the number of open version boxes.
"""

import harness  # noqa: F401  (puts the oracle on the path)
import oracle  # noqa: E402

# The sizes at the display scale the program runs at (use_scale): the canvas's
# client area, its bitmap's size, and the palette's client area.
WIDTH, HEIGHT = oracle.CANVAS_CLIENT_PIXELS
PALETTE_WIDTH, PALETTE_HEIGHT = oracle.PALETTE_WINDOW_PIXELS
# A square the palette's client area covers, for the points a session picks.
PALETTE_SIZE = min(PALETTE_WIDTH, PALETTE_HEIGHT)


def use_scale(dpi):
    """Sets the sizes for a program running at a display scale of dpi (96, 120
    or 144), as the dialog's font lays its controls out there."""
    global WIDTH, HEIGHT, PALETTE_WIDTH, PALETTE_HEIGHT, PALETTE_SIZE
    WIDTH, HEIGHT = oracle.canvas_client_pixels(dpi)
    PALETTE_WIDTH, PALETTE_HEIGHT = oracle.control_pixels("IDC_PALETTE", dpi)
    PALETTE_SIZE = min(PALETTE_WIDTH, PALETTE_HEIGHT)

# Preset button -> its text on screen.
PRESET_NAMES = {p.control_id: p.text for p in oracle.PRESETS}

# What the slider's keys do to its position (range 0 .. 255, line 1, page 51):
# the trackbar's own behaviour, which the program only reads.
KEY_STEPS = {"Up": -1, "Left": -1, "Down": 1, "Right": 1, "Prior": -51, "Next": 51}
KEY_ENDS = {"Home": oracle.SLIDER_MIN, "End": oracle.SLIDER_MAX}
# Wine 8.0's trackbar does not move on the mouse wheel.
WHEEL_STEP = 0


def over_white(word):
    """The screen colour of a stored word composited source-over onto white."""
    alpha = word >> 24
    return tuple(round(((word >> shift) & 0xFF) * alpha / 255 + 255 * (255 - alpha) / 255)
                 for shift in (16, 8, 0))


class Model:
    def __init__(self):
        self.words = [0] * (WIDTH * HEIGHT)  # a new bitmap is all 0
        self.slot = oracle.START_SLOT
        self.pos = oracle.START_POSITION
        self.field = str(oracle.START_FIELD)
        self.focus_on_slider = False  # the field has the focus at the start
        self.boxes = 0
        self.drawing = False
        self.last = (0, 0)

    def state(self):
        return {"slot": self.slot, "pos": self.pos, "field": self.field, "boxes": self.boxes}

    # The canvas. Points are client pixels of the canvas.

    @staticmethod
    def inside(point):
        x, y = point
        return 0 <= x < WIDTH and 0 <= y < HEIGHT

    @staticmethod
    def confined(point):
        """Where the pointer lands when sent to point during a stroke: the cursor
        cannot leave the client area."""
        x, y = point
        return min(max(x, 0), WIDTH - 1), min(max(y, 0), HEIGHT - 1)

    def write(self, point, colour):
        x, y = point
        self.words[y * WIDTH + x] = colour

    def press(self, point):
        """A left-button press with the pointer at point. Only a press on the
        client area starts a stroke; it writes the one pixel under it."""
        if not self.inside(point):
            return False
        self.last = point
        self.write(point, self.slot)
        self.drawing = True
        return True

    def move(self, point):
        """A move of the pointer towards point; returns where it landed."""
        if not self.drawing:
            return point
        landed = self.confined(point)
        for p in oracle.line_pixels(WIDTH, HEIGHT, self.last[0], self.last[1], landed[0], landed[1]):
            self.write(p, self.slot)
        self.last = landed
        return landed

    def release(self):
        self.drawing = False

    # The alpha group.

    def preset(self, button):
        preset = oracle.PRESET_BY_ID[button]
        self.field = str(preset.shown)
        self.pos = preset.position
        self.slot = oracle.with_alpha(self.slot, oracle.alpha_from_position(self.pos))
        self.focus_on_slider = False

    def slider_released(self, position):
        """A click or drag of the slider with the mouse that ended with the
        slider at position: the field follows it, and the release applies it."""
        self.pos = position
        self.field = str(oracle.alpha_from_position(position))
        self.slot = oracle.with_alpha(self.slot, oracle.alpha_from_position(position))
        self.focus_on_slider = True

    def keys(self, names):
        """Keys pressed with the focus on the slider: the slider and the field
        move, the colour slot does not."""
        for name in names:
            if name in KEY_ENDS:
                self.pos = KEY_ENDS[name]
            else:
                self.pos = min(max(self.pos + KEY_STEPS[name], oracle.SLIDER_MIN), oracle.SLIDER_MAX)
            self.field = str(oracle.alpha_from_position(self.pos))

    def wheel(self, notches):
        if WHEEL_STEP:
            self.pos = min(max(self.pos + WHEEL_STEP * notches, oracle.SLIDER_MIN), oracle.SLIDER_MAX)
            self.field = str(oracle.alpha_from_position(self.pos))

    # The palette.

    def pick(self, cx, cy):
        """A press handled with the cursor at palette client point (cx, cy): a
        cell in a row of the table gives its swatch, or black for a column past
        the table (a negative x too). A row above or below the table has no
        documented swatch; the program reads none and leaves the colour slot
        as it was."""
        column, row = oracle.pick_cell_in(cx, cy, PALETTE_WIDTH, PALETTE_HEIGHT)
        swatch = oracle.picked_swatch(column, row)
        if swatch is None:
            return
        self.slot = oracle.picked_colour(swatch, self.pos)

    # The version box: it changes none of the above, and takes the focus.

    def open_box(self):
        self.boxes += 1
        self.focus_on_slider = False

    def close_box(self):
        """The focus goes back to the dialog, but not to the slider."""
        if self.boxes:
            self.boxes -= 1
        self.focus_on_slider = False
