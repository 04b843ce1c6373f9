"""The palette's swatch colours, worked out here from the rules of the table
rather than taken from the program: a ramp and a grey over the column, and a
channel recipe per row."""


def ramp(x):
    return 0xFF if x == 11 else 0x64 + 0x0E * x


def grey(x):
    return 0xFF if x == 11 else 0x15 * x


_ROWS = [
    lambda x: (grey(x), grey(x), grey(x)),
    lambda x: (ramp(x), 0x00, 0x00),
    lambda x: (0x00, ramp(x), 0x00),
    lambda x: (0x00, 0x00, ramp(x)),
    lambda x: (0xC0, 0x00, ramp(x)),
    lambda x: (0x00, ramp(x), 0xC0),
    lambda x: (ramp(x), 0x00, 0xC0),
    lambda x: (ramp(x), 0xC0, 0xC0),
    lambda x: (0xC0, 0xC0, ramp(x)),
    lambda x: (0x90, ramp(x), 0x90),
    lambda x: (ramp(x), 0x90, 0x90),
    lambda x: (0x90, 0x90, ramp(x)),
]


def swatch_rgb(column, row):
    """(red, green, blue) of swatch (column, row); every swatch is opaque."""
    return _ROWS[row](column)


def swatch_word(column, row):
    r, g, b = swatch_rgb(column, row)
    return (r << 16) | (g << 8) | b
