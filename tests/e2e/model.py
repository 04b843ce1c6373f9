"""An independent model of what a running Lintrove holds and shows, for the
random sessions to check the program against step by step.

It follows the program's documented rules, never its code: the line's pixels
from their closed form (pixel i of n + 1 lies i steps along the major axis and
floor((2im + n) / 2n) along the minor one, after each end is clamped into the
bitmap; tests/native/model_port_test.py holds it to the native line model), the alpha rule (alpha = 255 - slider position) with the five presets,
the swatch table as typed below, the pick's cell (x >> 4, y >> 4 of the cursor
when the press is handled; a column past the table picks black, a row outside
it leaves the colour slot alone), the rule that a keyboard move of the slider changes
only the field until the next release of the slider, preset or pick, the
cursor held inside the canvas's client area during a stroke, and the
"Check GDI+" box, which changes none of these.

State: the canvas bitmap's words (row-major, WIDTH x HEIGHT), the colour slot,
the slider position, the field's text, the keyboard focus as far as the slider
is concerned, and the number of open version boxes.
"""

WIDTH = 382
HEIGHT = 382
PALETTE_SIZE = 192  # the palette's client area, 12 cells of 16 pixels each way

# The preset buttons' control ids, as the dialog template numbers them.
from harness import OPQ, PCT25, PCT50, PCT75, TRNS  # noqa: E402
# The closed form of the line, unclamped, which the README picture and the
# picture guide use too.
import harness  # noqa: E402

# Preset button -> (number the field shows, slider position).
PRESETS = {
    OPQ: (255, 0),
    PCT75: (192, 64),
    PCT50: (128, 128),
    PCT25: (64, 192),
    TRNS: (0, 255),
}
PRESET_NAMES = {OPQ: "OPQ", PCT75: "75%", PCT50: "50%", PCT25: "25%", TRNS: "TRNS"}

# The swatch table, row by row (y = 0 .. 11), columns x = 0 .. 11, as 0xAARRGGBB.
SWATCHES = [
    [0xFF000000, 0xFF151515, 0xFF2A2A2A, 0xFF3F3F3F, 0xFF545454, 0xFF696969,
     0xFF7E7E7E, 0xFF939393, 0xFFA8A8A8, 0xFFBDBDBD, 0xFFD2D2D2, 0xFFFFFFFF],
    [0xFF640000, 0xFF720000, 0xFF800000, 0xFF8E0000, 0xFF9C0000, 0xFFAA0000,
     0xFFB80000, 0xFFC60000, 0xFFD40000, 0xFFE20000, 0xFFF00000, 0xFFFF0000],
    [0xFF006400, 0xFF007200, 0xFF008000, 0xFF008E00, 0xFF009C00, 0xFF00AA00,
     0xFF00B800, 0xFF00C600, 0xFF00D400, 0xFF00E200, 0xFF00F000, 0xFF00FF00],
    [0xFF000064, 0xFF000072, 0xFF000080, 0xFF00008E, 0xFF00009C, 0xFF0000AA,
     0xFF0000B8, 0xFF0000C6, 0xFF0000D4, 0xFF0000E2, 0xFF0000F0, 0xFF0000FF],
    [0xFFC00064, 0xFFC00072, 0xFFC00080, 0xFFC0008E, 0xFFC0009C, 0xFFC000AA,
     0xFFC000B8, 0xFFC000C6, 0xFFC000D4, 0xFFC000E2, 0xFFC000F0, 0xFFC000FF],
    [0xFF0064C0, 0xFF0072C0, 0xFF0080C0, 0xFF008EC0, 0xFF009CC0, 0xFF00AAC0,
     0xFF00B8C0, 0xFF00C6C0, 0xFF00D4C0, 0xFF00E2C0, 0xFF00F0C0, 0xFF00FFC0],
    [0xFF6400C0, 0xFF7200C0, 0xFF8000C0, 0xFF8E00C0, 0xFF9C00C0, 0xFFAA00C0,
     0xFFB800C0, 0xFFC600C0, 0xFFD400C0, 0xFFE200C0, 0xFFF000C0, 0xFFFF00C0],
    [0xFF64C0C0, 0xFF72C0C0, 0xFF80C0C0, 0xFF8EC0C0, 0xFF9CC0C0, 0xFFAAC0C0,
     0xFFB8C0C0, 0xFFC6C0C0, 0xFFD4C0C0, 0xFFE2C0C0, 0xFFF0C0C0, 0xFFFFC0C0],
    [0xFFC0C064, 0xFFC0C072, 0xFFC0C080, 0xFFC0C08E, 0xFFC0C09C, 0xFFC0C0AA,
     0xFFC0C0B8, 0xFFC0C0C6, 0xFFC0C0D4, 0xFFC0C0E2, 0xFFC0C0F0, 0xFFC0C0FF],
    [0xFF906490, 0xFF907290, 0xFF908090, 0xFF908E90, 0xFF909C90, 0xFF90AA90,
     0xFF90B890, 0xFF90C690, 0xFF90D490, 0xFF90E290, 0xFF90F090, 0xFF90FF90],
    [0xFF649090, 0xFF729090, 0xFF809090, 0xFF8E9090, 0xFF9C9090, 0xFFAA9090,
     0xFFB89090, 0xFFC69090, 0xFFD49090, 0xFFE29090, 0xFFF09090, 0xFFFF9090],
    [0xFF909064, 0xFF909072, 0xFF909080, 0xFF90908E, 0xFF90909C, 0xFF9090AA,
     0xFF9090B8, 0xFF9090C6, 0xFF9090D4, 0xFF9090E2, 0xFF9090F0, 0xFF9090FF],
]

# What the slider's keys do to its position (range 0 .. 255, line 1, page 51):
# the trackbar's own behaviour, which the program only reads.
KEY_STEPS = {"Up": -1, "Left": -1, "Down": 1, "Right": 1, "Prior": -51, "Next": 51}
KEY_ENDS = {"Home": 0, "End": 255}
# Wine 8.0's trackbar does not move on the mouse wheel.
WHEEL_STEP = 0


def clamp(value, limit):
    if value < 0:
        return 0
    if value >= limit:
        return limit - 1
    return value


def line_pixels(width, height, x0, y0, x1, y1):
    """The pixels of the line from (x0, y0) to (x1, y1), in order, both ends
    clamped into a width x height bitmap first; none on an empty bitmap."""
    if width <= 0 or height <= 0:
        return []
    return harness.line_pixels((clamp(x0, width), clamp(y0, height)), (clamp(x1, width), clamp(y1, height)))


def with_alpha(colour, alpha):
    return ((alpha & 0xFF) << 24) | (colour & 0x00FFFFFF)


def pick_cell(cx, cy):
    """The swatch cell of a press at palette client point (cx, cy): both
    coordinates shifted right by 4 as unsigned 32-bit values."""
    return (cx & 0xFFFFFFFF) >> 4, (cy & 0xFFFFFFFF) >> 4


def over_white(word):
    """The screen colour of a stored word composited source-over onto white."""
    alpha = word >> 24
    return tuple(round(((word >> shift) & 0xFF) * alpha / 255 + 255 * (255 - alpha) / 255)
                 for shift in (16, 8, 0))


class Model:
    def __init__(self):
        self.words = [0] * (WIDTH * HEIGHT)  # a new bitmap is all 0
        self.slot = 0xFF000000
        self.pos = 0
        self.field = "255"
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
        for p in line_pixels(WIDTH, HEIGHT, self.last[0], self.last[1], landed[0], landed[1]):
            self.write(p, self.slot)
        self.last = landed
        return landed

    def release(self):
        self.drawing = False

    # The alpha group.

    def preset(self, button):
        shown, position = PRESETS[button]
        self.field = str(shown)
        self.pos = position
        self.slot = with_alpha(self.slot, 255 - self.pos)
        self.focus_on_slider = False

    def slider_released(self, position):
        """A click or drag of the slider with the mouse that ended with the
        slider at position: the field follows it, and the release applies it."""
        self.pos = position
        self.field = str(255 - position)
        self.slot = with_alpha(self.slot, 255 - position)
        self.focus_on_slider = True

    def keys(self, names):
        """Keys pressed with the focus on the slider: the slider and the field
        move, the colour slot does not."""
        for name in names:
            if name in KEY_ENDS:
                self.pos = KEY_ENDS[name]
            else:
                self.pos = min(max(self.pos + KEY_STEPS[name], 0), 255)
            self.field = str(255 - self.pos)

    def wheel(self, notches):
        if WHEEL_STEP:
            self.pos = min(max(self.pos + WHEEL_STEP * notches, 0), 255)
            self.field = str(255 - self.pos)

    # The palette.

    def pick(self, cx, cy):
        """A press handled with the cursor at palette client point (cx, cy): a
        cell in a row of the table gives its swatch, or black for a column past
        the table (a negative x too); a row above or below the table reads no
        swatch and leaves the colour slot as it was."""
        column, row = pick_cell(cx, cy)
        if row >= 12:
            return
        swatch = SWATCHES[row][column] if column < 12 else 0
        self.slot = with_alpha(swatch, 255 - self.pos)

    # The version box: it changes none of the above, and takes the focus.

    def open_box(self):
        self.boxes += 1
        self.focus_on_slider = False

    def close_box(self):
        """The focus goes back to the dialog, but not to the slider."""
        if self.boxes:
            self.boxes -= 1
        self.focus_on_slider = False
