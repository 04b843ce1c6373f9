"""What the tests expect of Lintrove, each fact written once, from the program's
documented rules and never from its code: the swatch table, the alpha rule and
the five presets, the control ids, the dialog template and the line.

The C++ tests read the same facts from the header that this module writes
(python3 oracle.py --header OUT, run by the build); the line is the one fact
kept in C++ (line_model.h in this folder, which the fuzzer and the native tests
need for arbitrary lines in-process), and this module asks it for its pixels
through ctypes, from a small host library of that header that the build makes
(liblintrove_line_model.so).

The API:
  SWATCH_WORDS[row][column], swatch_word(column, row)  opaque colour words 0xAARRGGBB
  swatch_rgb(column, row)                              (red, green, blue)
  alpha_from_position(p), with_alpha(colour, alpha)    the alpha rule
  PRESETS                                              the presets top to bottom on screen
  PRESET_BY_ID[control id]                             the same, by control id
  pick_cell_in(cx, cy, width, height), pick_cell(cx, cy),
  picked_colour(swatch, position)                      the palette's pick
  DIALOG_ID, CONTROL_IDS[name]                         ids of the template
  TEMPLATE (the dialog), TEMPLATE_CONTROLS (in template order), TEMPLATE_RECTS[name]
  BASE_UNITS_AT[dpi], control_pixels(name, dpi)        the controls' sizes at each display scale
  CANVAS_CLASS, PALETTE_CLASS                          the control classes as registered
  ARCHITECTURES, manifest_elements(architecture)       the builds and their manifests
  line_pixels(width, height, x0, y0, x1, y1)           the line's pixels, ends clamped
  use_build_tree(build) / $LINTROVE_LINE_MODEL         where the line's library is
"""

import collections
import ctypes
import fractions
import math
import os
import sys

# --- The swatch table: two ramps over the column, a recipe per row. ----------


def ramp(x):
    """0x64 + 0x0E x for columns 0 to 10, and 0xFF (not 0xFE) for column 11."""
    return 0xFF if x == 11 else 0x64 + 0x0E * x


def grey(x):
    """0x15 x for columns 0 to 10, and 0xFF (not 0xE7) for column 11."""
    return 0xFF if x == 11 else 0x15 * x


# Row y -> (red, green, blue) of its swatch in column x.
_ROW_RECIPES = [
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

SWATCH_COLUMNS = 12
SWATCH_ROWS = 12
CELL_SIZE = 16  # a block of the palette at 96 DPI; the divisor of a pick outside it, in client pixels


def swatch_rgb(column, row):
    """(red, green, blue) of swatch (column, row)."""
    return _ROW_RECIPES[row](column)


def _word(rgb, alpha=0xFF):
    r, g, b = rgb
    return (alpha << 24) | (r << 16) | (g << 8) | b


SWATCH_WORDS = [[_word(swatch_rgb(x, y)) for x in range(SWATCH_COLUMNS)] for y in range(SWATCH_ROWS)]


def swatch_word(column, row):
    """The colour word of swatch (column, row), alpha 0xFF included."""
    return SWATCH_WORDS[row][column]


# --- The alpha rule and the presets. ------------------------------------------


def alpha_from_position(position):
    """alpha = 255 - slider position: the slider's top is opaque."""
    return 255 - position


def with_alpha(colour, alpha):
    """The colour word with its alpha byte replaced; red, green, blue kept."""
    return ((alpha & 0xFF) << 24) | (colour & 0x00FFFFFF)


# The slider's range.
SLIDER_MIN = 0
SLIDER_MAX = 255
# What the dialog starts with: slider at the top, field 255, slot opaque black.
START_POSITION = 0
START_FIELD = 255
START_SLOT = 0xFF000000

Preset = collections.namedtuple("Preset", "name text control_id shown position alpha")

# Name, button text, control id, number shown, slider position: the table's
# contents, in the order of the buttons on screen from top to bottom. The alpha
# stored follows from the position by the alpha rule.
PRESETS = [
    Preset(name, text, control_id, shown, position, alpha_from_position(position))
    for name, text, control_id, shown, position in [
        ("IDC_OPQ", "OPQ", 1006, 255, 0),
        ("IDC_75PCT", "75%", 1008, 192, 64),
        ("IDC_50PCT", "50%", 1007, 128, 128),
        ("IDC_25PCT", "25%", 1009, 64, 192),
        ("IDC_TRNS", "TRNS", 1010, 0, 255),
    ]
]
PRESET_BY_ID = {p.control_id: p for p in PRESETS}


# --- The palette's pick. ------------------------------------------------------


def pick_cell(cx, cy):
    """The cell of a press at palette client point (cx, cy) outside the client
    area, and at 96 DPI anywhere: each coordinate shifted right by 4 as an
    unsigned 32-bit value (a negative one gives a cell of 2^27 or more)."""
    return (cx & 0xFFFFFFFF) >> 4, (cy & 0xFFFFFFFF) >> 4


def _block_along(c, size, cells):
    """The block that a client area of size pixels shows at pixel c, painted as
    the bitmap's cells stretched nearest-neighbour: the cell under the pixel's
    centre, c + 1/2 of size pixels mapped onto cells."""
    return math.floor(fractions.Fraction(2 * c + 1, 2) * cells / size)


def pick_cell_in(cx, cy, width, height):
    """The cell of a press at palette client point (cx, cy) on a palette whose
    client area is width x height: along each direction, inside the client
    area the block that the painting shows there, outside it the unsigned
    shift of pick_cell (left or right of the table a column past it, above or
    below a row past it)."""
    shifted = pick_cell(cx, cy)
    column = _block_along(cx, width, SWATCH_COLUMNS) if 0 <= cx < width else shifted[0]
    row = _block_along(cy, height, SWATCH_ROWS) if 0 <= cy < height else shifted[1]
    return column, row


def picked_colour(swatch, position):
    """The colour slot after a pick of a swatch word with the slider at position."""
    return with_alpha(swatch, alpha_from_position(position))


def picked_swatch(column, row):
    """The swatch word that a pick of cell (column, row) reads: 0 for a column
    of 12 or more. A row outside the table has no documented swatch (None)."""
    if row >= SWATCH_ROWS:
        return None
    if column >= SWATCH_COLUMNS:
        return 0
    return swatch_word(column, row)


# --- Control ids and the dialog template. -------------------------------------

DIALOG_ID = 1000  # IDD_MAIN

Control = collections.namedtuple("Control", "id name cls text style exstyle x y width height")

# In template order, which is also the order of creation and of the tab sequence.
# Positions and sizes in dialog units.
_BUTTON_STYLE = 0x50010000
TEMPLATE_CONTROLS = [
    Control(1001, "IDC_CANVAS", "Picturebox_class", "", 0x50000000, 0x00020000, 4, 5, 256, 236),
    Control(1003, "IDC_ALPHAGROUP", "Button", "Alpha", 0x50000007, 0, 264, 1, 194, 161),
    Control(1004, "IDC_ALPHATRACK", "msctls_trackbar32", "", 0x50000002, 0, 268, 11, 16, 105),
    Control(1005, "IDC_ALPHAEDIT", "Edit", "", 0x50010000, 0x00000200, 288, 14, 24, 9),
    Control(1006, "IDC_OPQ", "Button", "OPQ", _BUTTON_STYLE, 0, 288, 31, 26, 9),
    Control(1007, "IDC_50PCT", "Button", "50%", _BUTTON_STYLE, 0, 288, 66, 26, 9),
    Control(1008, "IDC_75PCT", "Button", "75%", _BUTTON_STYLE, 0, 288, 48, 26, 9),
    Control(1009, "IDC_25PCT", "Button", "25%", _BUTTON_STYLE, 0, 288, 84, 26, 9),
    Control(1010, "IDC_TRNS", "Button", "TRNS", _BUTTON_STYLE, 0, 288, 103, 26, 9),
    Control(1014, "IDC_PALETTE", "Palette_class", "", 0x50000000, 0, 322, 7, 128, 118),
    Control(1002, "IDC_CHECKGDIP", "Button", "Check GDI+", _BUTTON_STYLE, 0, 278, 179, 62, 19),
]

# The system's predefined classes, which the template names by their ordinals.
CLASS_ORDINALS = {"Button": 0x0080, "Edit": 0x0081}
WS_TABSTOP = 0x00010000
TAB_STOPS = [c.id for c in TEMPLATE_CONTROLS if c.style & WS_TABSTOP]  # in template order

CONTROL_IDS = {c.name: c.id for c in TEMPLATE_CONTROLS}
CONTROL_BY_ID = {c.id: c for c in TEMPLATE_CONTROLS}
# name -> (x, y, width, height) in dialog units.
TEMPLATE_RECTS = {c.name: (c.x, c.y, c.width, c.height) for c in TEMPLATE_CONTROLS}

Dialog = collections.namedtuple("Dialog", "id style exstyle x y width height caption font_points font_face")
TEMPLATE = Dialog(DIALOG_ID, 0x10CB0040, 0, 6, 6, 464, 250, "GDIPlus Lintrove", 8, "MS Sans Serif")

# With the base units of 8-point "MS Sans Serif" at 96 DPI (6 x 13 pixels), the
# canvas window, its static edge included, and the palette window in pixels.
BASE_UNITS = (6, 13)
CANVAS_WINDOW_PIXELS = (384, 384)
PALETTE_WINDOW_PIXELS = (192, 192)
# The canvas's client area, inside its one-pixel static edge: the size of its bitmap.
CANVAS_CLIENT_PIXELS = (CANVAS_WINDOW_PIXELS[0] - 2, CANVAS_WINDOW_PIXELS[1] - 2)

# The dialog font's base units at each display scale (LogPixels) the tests
# run at, as Wine measures 8-point "MS Sans Serif" there.
BASE_UNITS_AT = {96: BASE_UNITS, 120: (8, 16), 144: (9, 20)}


def dialog_units_to_pixels(rect, base=BASE_UNITS):
    """(x, y, width, height) in dialog units -> pixels, as the dialog manager
    turns them: x * base width / 4 and y * base height / 8, to the nearest."""
    bx, by = base
    x, y, w, h = rect
    return tuple((value * unit + divisor // 2) // divisor
                 for value, unit, divisor in ((x, bx, 4), (y, by, 8), (w, bx, 4), (h, by, 8)))


def control_pixels(name, dpi=96):
    """(width, height) in pixels of a control's window at a display scale."""
    return dialog_units_to_pixels(TEMPLATE_RECTS[name], BASE_UNITS_AT[dpi])[2:]


def canvas_client_pixels(dpi=96):
    """The canvas's client area (its bitmap's size) at a display scale."""
    width, height = control_pixels("IDC_CANVAS", dpi)
    return width - 2, height - 2


# --- The two control classes, as the start-up registers them. -----------------

CS_VREDRAW = 0x0001
CS_HREDRAW = 0x0002
CS_OWNDC = 0x0020
COLOR_WINDOW = 5

# background: the class brush as a system colour index + 1, 0 for none; cursor:
# the file its class cursor is loaded from, relative to the working directory.
WindowClass = collections.namedtuple("WindowClass", "name style cls_extra wnd_extra background cursor")
CANVAS_CLASS = WindowClass("Picturebox_class", CS_OWNDC | CS_HREDRAW | CS_VREDRAW, 0, 28, COLOR_WINDOW + 1,
                           "Cursors\\Pencil.cur")
PALETTE_CLASS = WindowClass("Palette_class", CS_OWNDC | CS_HREDRAW | CS_VREDRAW, 0, 28, 0,
                            "Cursors\\ColorPicker.cur")

# --- The application manifest. ------------------------------------------------

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"

# The program's two builds: the PE header's machine and optional-header magic,
# and the manifest's processorArchitecture in the program's identity and in the
# Common-Controls dependency. Nothing else of the manifest differs.
Architecture = collections.namedtuple("Architecture", "name machine pe_magic identity common_controls")
ARCHITECTURES = [
    Architecture("x86", 0x014C, 0x010B, "X86", "x86"),  # PE32
    Architecture("x86-64", 0x8664, 0x020B, "amd64", "amd64"),  # PE32+
]


def manifest_elements(architecture):
    """The manifest's elements in document order, for one architecture: (depth,
    namespace, local name, [(attribute, value)] in document order), namespace
    declarations left out."""
    return [
        (0, ASM_V1, "assembly", [("manifestVersion", "1.0")]),
        (1, ASM_V1, "assemblyIdentity", [("version", "1.0.0.0"), ("processorArchitecture", architecture.identity),
                                         ("name", "GdipLintrove"), ("type", "win32")]),
        (1, ASM_V3, "trustInfo", []),
        (2, ASM_V3, "security", []),
        (3, ASM_V3, "requestedPrivileges", []),
        (4, ASM_V3, "requestedExecutionLevel", [("level", "asInvoker")]),
        (1, ASM_V1, "dependency", []),
        (2, ASM_V1, "dependentAssembly", []),
        (3, ASM_V1, "assemblyIdentity", [("type", "win32"), ("name", "Microsoft.Windows.Common-Controls"),
                                         ("version", "6.0.0.0"),
                                         ("processorArchitecture", architecture.common_controls),
                                         ("publicKeyToken", "6595b64144ccf1df"), ("language", "*")]),
    ]


# --- The line, from the C++ closed form in line_model.h. ----------------------

LINE_LIBRARY_NAME = "liblintrove_line_model.so"
_line_library_path = os.environ.get("LINTROVE_LINE_MODEL")
_line_library = None


def use_build_tree(build):
    """Takes the line's library from a build tree (native or cross: both make
    it at tests/oracle/ of the tree), unless $LINTROVE_LINE_MODEL names one."""
    global _line_library_path
    if not os.environ.get("LINTROVE_LINE_MODEL"):
        _line_library_path = os.path.join(build, "tests", "oracle", LINE_LIBRARY_NAME)


def _library():
    global _line_library
    if _line_library is None:
        if not _line_library_path:
            raise RuntimeError("the line's library is unknown: set LINTROVE_LINE_MODEL to %s or call "
                               "oracle.use_build_tree(build)" % LINE_LIBRARY_NAME)
        if not os.path.exists(_line_library_path):
            raise RuntimeError("the line's library %s is missing: build the tree's target "
                               "lintrove_line_model" % _line_library_path)
        library = ctypes.CDLL(_line_library_path)
        function = library.lintrove_line_pixels
        function.argtypes = [ctypes.c_int32] * 6 + [ctypes.POINTER(ctypes.c_int32), ctypes.c_int32]
        function.restype = ctypes.c_int32
        _line_library = library
    return _line_library


def line_pixels(width, height, x0, y0, x1, y1):
    """The pixels (x, y) of the line from (x0, y0) to (x1, y1) in order, both
    ends clamped into a width x height bitmap first; none on an empty one."""
    if width <= 0 or height <= 0:
        return []
    capacity = max(width, height) + 1
    buffer = (ctypes.c_int32 * (2 * capacity))()
    count = _library().lintrove_line_pixels(width, height, x0, y0, x1, y1, buffer, capacity)
    if not 0 <= count <= capacity:
        raise RuntimeError("the line's library answered %d pixels for a line of at most %d" % (count, capacity))
    return [(buffer[2 * i], buffer[2 * i + 1]) for i in range(count)]


# --- The C++ header of the same facts. ----------------------------------------


def _cxx_name(name):
    """IDC_ALPHATRACK -> kAlphaTrack style names: k + the words after IDC_."""
    return "k" + "".join(part.capitalize() for part in name.split("_")[1:])


def _wide(text):
    return 'L"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def _cxx_struct(w, name, members):
    """Writes struct NAME { MEMBER ... }; one member (its C++ declaration) a line."""
    w("struct %s {" % name)
    for member in members:
        w("    " + member)
    w("};")


def cxx_header():
    out = []
    w = out.append
    w("// Written by tests/oracle/oracle.py from its facts; do not edit.")
    w("// What the tests expect of Lintrove, from its documented rules.")
    w("#pragma once")
    w("")
    w("#include <cstdint>")
    w("")
    w("namespace oracle {")
    w("")
    w("// Swatch (column, row) is kSwatchWords[row][column], 0xAARRGGBB.")
    w("constexpr int kSwatchColumns = %d;" % SWATCH_COLUMNS)
    w("constexpr int kSwatchRows = %d;" % SWATCH_ROWS)
    w("constexpr int kCellSize = %d;" % CELL_SIZE)
    w("constexpr std::uint32_t kSwatchWords[%d][%d] = {" % (SWATCH_ROWS, SWATCH_COLUMNS))
    for row in SWATCH_WORDS:
        w("    {" + ", ".join("0x%08Xu" % v for v in row) + "},")
    w("};")
    w("")
    w("// The alpha rule: alpha = 255 - slider position.")
    w("constexpr std::uint32_t AlphaFromPosition(std::uint32_t position) { return 255u - position; }")
    w("constexpr std::uint32_t WithAlpha(std::uint32_t colour, std::uint32_t alpha) {")
    w("    return ((alpha & 0xFFu) << 24) | (colour & 0x00FFFFFFu);")
    w("}")
    w("constexpr int kSliderMin = %d;" % SLIDER_MIN)
    w("constexpr int kSliderMax = %d;" % SLIDER_MAX)
    w("constexpr int kStartPosition = %d;" % START_POSITION)
    w("constexpr int kStartField = %d;" % START_FIELD)
    w("constexpr std::uint32_t kStartSlot = 0x%08Xu;" % START_SLOT)
    w("")
    w("// Ids of the dialog template.")
    w("constexpr int kMainDialog = %d;" % DIALOG_ID)
    for c in TEMPLATE_CONTROLS:
        w("constexpr int %s = %d;  // %s" % (_cxx_name(c.name), c.id, c.name))
    w("")
    w("// The presets, top to bottom on screen; the alpha follows from the position.")
    _cxx_struct(w, "Preset", [
        "int id;",
        "const char* name;",
        "const wchar_t* text;",
        "int shown;",
        "int position;",
        "std::uint32_t alpha;",
    ])
    w("constexpr Preset kPresets[%d] = {" % len(PRESETS))
    for p in PRESETS:
        w('    {%d, "%s", %s, %d, %d, %du},' % (p.control_id, p.name, _wide(p.text), p.shown, p.position, p.alpha))
    w("};")
    w("// The preset of a control id; null for any other id.")
    w("inline const Preset* FindPreset(int id) {")
    w("    for (const Preset& preset : kPresets) {")
    w("        if (preset.id == id) return &preset;")
    w("    }")
    w("    return nullptr;")
    w("}")
    w("")
    w("// The dialog template: positions and sizes in dialog units.")
    _cxx_struct(w, "Dialog", [
        "int id;",
        "std::uint32_t style;",
        "std::uint32_t exstyle;",
        "int x, y, width, height;",
        "const wchar_t* caption;",
        "int fontPoints;",
        "const wchar_t* fontFace;",
    ])
    t = TEMPLATE
    w("constexpr Dialog kDialog = {%d, 0x%08Xu, 0x%08Xu, %d, %d, %d, %d, %s, %d, %s};"
      % (t.id, t.style, t.exstyle, t.x, t.y, t.width, t.height, _wide(t.caption), t.font_points,
         _wide(t.font_face)))
    _cxx_struct(w, "Control", [
        "int id;",
        "const char* name;",
        "const wchar_t* cls;",
        "int classOrdinal;  // the template's ordinal of a predefined class; 0 when it names the class",
        "const wchar_t* text;",
        "std::uint32_t style;",
        "std::uint32_t exstyle;",
        "int x, y, width, height;",
    ])
    w("// In template order: the order of creation and of the tab sequence.")
    w("constexpr Control kControls[%d] = {" % len(TEMPLATE_CONTROLS))
    for c in TEMPLATE_CONTROLS:
        w('    {%d, "%s", %s, 0x%04X, %s, 0x%08Xu, 0x%08Xu, %d, %d, %d, %d},'
          % (c.id, c.name, _wide(c.cls), CLASS_ORDINALS.get(c.cls, 0), _wide(c.text), c.style, c.exstyle, c.x, c.y,
             c.width, c.height))
    w("};")
    w("constexpr int kControlCount = %d;" % len(TEMPLATE_CONTROLS))
    w("constexpr std::uint32_t kTabStop = 0x%08Xu;  // WS_TABSTOP" % WS_TABSTOP)
    w("// The control of an id; null for any other id.")
    w("inline const Control* FindControl(int id) {")
    w("    for (const Control& control : kControls) {")
    w("        if (control.id == id) return &control;")
    w("    }")
    w("    return nullptr;")
    w("}")
    w("")
    w("// The two control classes as the start-up registers them: background is a")
    w("// system colour index + 1 (0: none), cursor the file of the class cursor.")
    _cxx_struct(w, "WindowClass", [
        "const wchar_t* name;",
        "std::uint32_t style;",
        "int clsExtra;",
        "int wndExtra;",
        "int background;",
        "const wchar_t* cursor;",
    ])
    for name, c in (("kCanvasClass", CANVAS_CLASS), ("kPaletteClass", PALETTE_CLASS)):
        w("constexpr WindowClass %s = {%s, 0x%04Xu, %d, %d, %d, %s};"
          % (name, _wide(c.name), c.style, c.cls_extra, c.wnd_extra, c.background, _wide(c.cursor)))
    w("")
    w("// The program's builds: the PE header's machine and optional-header magic, and")
    w("// the manifest's processorArchitecture in the identity and the Common-Controls")
    w("// dependency; kManifests[i] is the manifest of kArchitectures[i], element by")
    w("// element in document order, namespace declarations left out.")
    _cxx_struct(w, "Architecture", [
        "const char* name;",
        "std::uint16_t machine;",
        "std::uint16_t peMagic;",
        "const char* identity;",
        "const char* commonControls;",
    ])
    w("constexpr Architecture kArchitectures[%d] = {" % len(ARCHITECTURES))
    for a in ARCHITECTURES:
        w('    {"%s", 0x%04X, 0x%04X, "%s", "%s"},' % (a.name, a.machine, a.pe_magic, a.identity, a.common_controls))
    w("};")
    elements = [manifest_elements(a) for a in ARCHITECTURES]
    most = max(len(attributes) for each in elements for _, _, _, attributes in each)
    _cxx_struct(w, "ManifestElement", [
        "int depth;",
        "const char* ns;",
        "const char* name;",
        "int attributeCount;",
        "const char* attributes[%d][2];  // name, value" % most,
    ])
    w("constexpr int kManifestElementCount = %d;" % len(elements[0]))
    w("constexpr ManifestElement kManifests[%d][%d] = {" % (len(elements), len(elements[0])))
    for each in elements:
        w("    {")
        for depth, ns, name, attributes in each:
            pairs = ", ".join('{"%s", "%s"}' % pair for pair in attributes)
            w('        {%d, "%s", "%s", %d, {%s}},' % (depth, ns, name, len(attributes), pairs))
        w("    },")
    w("};")
    w("")
    w("constexpr int kBaseUnitX = %d;" % BASE_UNITS[0])
    w("constexpr int kBaseUnitY = %d;" % BASE_UNITS[1])
    w("constexpr int kCanvasWindowPixels = %d;" % CANVAS_WINDOW_PIXELS[0])
    w("constexpr int kPaletteWindowPixels = %d;" % PALETTE_WINDOW_PIXELS[0])
    w("constexpr int kCanvasClientPixels = %d;  // inside its static edge: its bitmap's size" % CANVAS_CLIENT_PIXELS[0])
    w("")
    w("}  // namespace oracle")
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 3 or argv[1] != "--header":
        print("usage: oracle.py --header OUT", file=sys.stderr)
        return 2
    text = cxx_header()
    try:
        with open(argv[2], encoding="utf-8") as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    with open(argv[2], "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
