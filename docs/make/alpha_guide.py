#!/usr/bin/python3
"""Makes the picture guide to per-pixel alpha (alpha.md and its pictures in
alpha/) from the running program: strokes drawn with real input only, stored
words read back from the canvas bitmap by the probe, screen pixels read back
from screenshots, and the stroke benchmark's figures from a run of it. Every
number is checked against what this run expects, and the guide is written only
when all of them hold. Runs in a started Wine session:

  alpha_guide.py --build TREE --exe EXE --probe PROBE --bench STROKE_BENCH --out DIR --shots SHOTS

SHOTS holds the screenshots a failed check names; it is made anew for each run
and removed when the run succeeds.
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import harness  # noqa: E402
from harness import (CANVAS, WHITE, Failure, Hex, Probe, Session,  # noqa: E402
                     everywhere, off, oracle, write_gif, write_png)
from oracle import swatch_word, with_alpha  # noqa: E402

# The presets top to bottom: label, button, where it puts the slider, what the field shows.
PRESETS = [(p.text, p.control_id, p.position, str(p.shown)) for p in oracle.PRESETS]
PIXEL_FORMAT_32BPP_ARGB = 0x0026200A

STROKE_SWATCH = (3, 5)  # palette cell of the strokes' colour
HELD_SWATCH = (0, 4)  # and of the held stroke's

TOLERANCE = 2  # per channel, screen against the word over white
PICTURES_BUDGET = 1_500_000
ANIMATION_BUDGET = 400_000


# --------------------------------------------------------------------------
# Colour words and what the screen should show of them.


def alpha_of(word):
    return word >> 24


def rgb_of(word):
    return ((word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF)


def over(word, under):
    """The word composited source-over onto the screen colour under, exactly."""
    a = alpha_of(word) / 255
    return tuple(c * a + u * (1 - a) for c, u in zip(rgb_of(word), under))


def composited(word, times, under=WHITE):
    """The screen after the word has been composited times onto under, each
    result landing on the screen as whole 8-bit values."""
    screen = tuple(under)
    for _ in range(times):
        screen = tuple(round(c) for c in over(word, screen))
    return screen


def within(seen, expected, tolerance=TOLERANCE):
    return all(abs(s - e) <= tolerance for s, e in zip(seen, expected))


def hex_rgb(rgb):
    return "#%02X%02X%02X" % tuple(round(c) for c in rgb)


# --------------------------------------------------------------------------
# Strokes, as lists of bitmap points: one press, then one move per point.


def band(x0, x1, y0, rows):
    """A serpentine over rows y0 .. y0 + rows - 1: across, one down, back."""
    points = [(x0, y0)]
    for r in range(rows):
        if r > 0:
            points.append((points[-1][0], y0 + r))
        points.append((x1 if r % 2 == 0 else x0, y0 + r))
    return points


def column_band(x0, columns, y0, y1):
    """The same, down and up columns x0 .. x0 + columns - 1."""
    return [(y, x) for x, y in band(y0, y1, x0, columns)]


def middle_pixel(a, b):
    pixels = oracle.line_pixels(*oracle.CANVAS_CLIENT_PIXELS, *a, *b)
    return pixels[len(pixels) // 2]


def rect_points(x0, y0, x1, y1):
    return [(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)]


# --------------------------------------------------------------------------
# Pictures.


class Pictures:
    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder)
        self.names = []

    def png(self, name, shot, rect, scale=1):
        write_png(os.path.join(self.folder, name), shot.image(rect, scale))
        self.names.append(name)
        return name

    def gif(self, name, frames):
        """An endless animation of frames [(shot, rect, hundredths of a second)]."""
        write_gif(os.path.join(self.folder, name), [(shot.image(rect), delay) for shot, rect, delay in frames])
        self.names.append(name)
        return name

    def sizes(self):
        return {name: os.path.getsize(os.path.join(self.folder, name)) for name in self.names}


# --------------------------------------------------------------------------
# Driving the program.


class Guide:
    """The guide's steps on a Session: presets and strokes checked word by
    word, and the screen pixels it reads for its tables."""

    def __init__(self, session):
        self.s = session
        self.probe = session.probe
        self.canvas = session.canvas
        self.caption = session.caption_point()
        self.active_caption = harness.grab().pixel(*self.caption)
        width, height, pixel_format = self.probe.bitmap()
        session.expect((width, height, Hex(pixel_format)),
                       (self.canvas.width, self.canvas.height, Hex(PIXEL_FORMAT_32BPP_ARGB)),
                       "the canvas bitmap's size and pixel format: the client's, 32bppARGB")
        self.bitmap = (width, height, pixel_format)

    def preset(self, button, position, shown):
        """Presses a preset; returns the colour word it leaves in the slot."""
        s = self.s
        s.press_button(button)
        s.expect_soon(lambda: self.probe.slot() >> 24, oracle.alpha_from_position(position),
                      "the colour slot's alpha after the preset")
        s.expect((self.probe.pos(), s.field()), (position, shown), "the slider's position and the field after the preset")
        return self.probe.slot()

    def stroke(self, points, word, on_screen=False, after_move=None):
        """Draws a stroke and returns its number of moves; the button stays
        down. After the press and after each move, once the program has
        handled it, the canvas bitmap must hold word at the new point; with
        on_screen, the screen must show the point too, so that every move has
        had its repaint, and after_move(moves, shot) is called."""
        s = self.s

        def arrived(point):
            s.expect(self.probe.word(*point), word, "the word stored under the stroke", at="bitmap point %s" % (point,))
            if on_screen:
                return s.expect_screen(off([self.canvas.shown_at(*point)], WHITE, 24),
                                       "the stroke's new point, bitmap %s" % (point,), "held-point", keep=False)

        harness.xinput.move_surely(*self.canvas.pointer(*points[0]))
        s.press()
        arrived(points[0])
        for moves, point in enumerate(points[1:], start=1):
            s.move(*self.canvas.pointer(*point))
            shot = arrived(point)
            if after_move:
                after_move(moves, shot)
        return len(points) - 1

    def end_stroke(self):
        self.s.end_stroke()

    def check_words(self, points, word, what):
        words = self.probe.words(points)
        wrong = [(p, w) for p, w in zip(points, words) if w != word]
        if wrong:
            raise Failure("%s: %d of %d pixels do not hold their word; the first" % (what, len(wrong), len(points)),
                          Hex(word), wrong[0][1], at="bitmap point %s" % (wrong[0][0],), shot=self.s.failure_shot())

    def screen(self, check, what, name):
        """Waits for a screen on which check holds; the shot."""
        return self.s.expect_screen(check, what, name, keep=False)

    def shows_everywhere(self, points, expected):
        """A check: every screen pixel round each bitmap point within tolerance of expected."""
        return everywhere([self.canvas.shown_at(*p) for p in points], expected, TOLERANCE)

    def shown(self, shot, point, spread=True):
        """The screen pixel of a bitmap point. Wine's stretch from the client
        size to the paint rectangle puts it within one pixel of shown_at: in
        a spread of one word that is the pixel there, on a one-pixel line the
        pixel round it that shows the line (the one farthest from white)."""
        x, y = self.canvas.shown_at(*point)
        if spread:
            return shot.pixel(x, y)
        return max(shot.neighbourhood(x, y), key=lambda p: harness.distance(p, WHITE))

    def expect_close(self, seen, expected, what, point, shot, name):
        """Fails unless a screen colour read for the guide is within TOLERANCE of expected."""
        if not within(seen, expected):
            raise Failure(what, hex_rgb(expected), hex_rgb(seen),
                          at="bitmap point %s, screen pixel %s" % (point, self.canvas.shown_at(*point)),
                          note="to %d per channel" % TOLERANCE, shot=self.s.save(name, shot))

    def dialog_picture(self, pictures, name, shot):
        if shot.pixel(*self.caption) != self.active_caption:
            raise Failure("the dialog's caption in the picture %s" % name, self.active_caption,
                          shot.pixel(*self.caption), at="screen pixel %s" % (self.caption,),
                          shot=self.s.save(name, shot))
        return pictures.png(name, shot, self.probe.window(0))

    def spot(self, centre, width, height):
        """A screen rectangle round the screen pixel of a bitmap point."""
        x, y = self.canvas.shown_at(*centre)
        return x - width // 2, y - height // 2, x + width - width // 2, y + height - height // 2


def guide_session(probe, name):
    """A Session of the guide: the dialog active, as a person sees it."""
    return Session(probe, name=name, activate=True)


# --------------------------------------------------------------------------
# 1 and 2: one stroke at each preset, and the eraser across the opaque one.

BAND_X = (40, 340)
BAND_ROWS = 14
BAND_TOPS = [40, 120, 200, 280]  # OPQ, 75%, 50%, 25%
ERASER_X = 185  # first of its ten columns, across the opaque band only
ERASER_COLUMNS = 10
ERASER_Y = (22, 76)


def presets_and_eraser(probe, pictures):
    with guide_session(probe, "strokes") as session:
        s = Guide(session)
        session.pick(*STROKE_SWATCH)
        colour = swatch_word(*STROKE_SWATCH)
        rows = []
        for (label, button, position, shown), top in zip(PRESETS, BAND_TOPS):
            word = s.preset(button, position, shown)
            alpha = oracle.alpha_from_position(position)
            session.expect(word, Hex(with_alpha(colour, alpha)),
                           "the colour slot after %s: the swatch under alpha %d" % (label, alpha))
            s.stroke(band(BAND_X[0], BAND_X[1], top, BAND_ROWS), word)
            s.end_stroke()
            s.check_words(rect_points(BAND_X[0], top, BAND_X[1], top + BAND_ROWS - 1), word, "the %s band" % label)
            s.check_words(rect_points(BAND_X[0], top - 1, BAND_X[1], top - 1)
                          + rect_points(BAND_X[0], top + BAND_ROWS, BAND_X[1], top + BAND_ROWS), 0,
                          "the rows round the %s band" % label)
            rows.append({"label": label, "shown": shown, "position": position, "word": word,
                         "sample": (100, top + BAND_ROWS // 2)})

        # The screen: each band its word over white, in its middle rows.
        middle = lambda top, xs: [(x, top + r) for r in range(3, BAND_ROWS - 3) for x in xs]  # noqa: E731
        away_from_eraser = [x for x in range(50, 331, 10) if not ERASER_X - 4 <= x <= ERASER_X + ERASER_COLUMNS + 4]
        checks = [s.shows_everywhere(middle(top, away_from_eraser), over(row["word"], WHITE))
                  for top, row in zip(BAND_TOPS, rows)]
        before = s.screen(harness.all_of(*checks), "the four bands, each its word over white", "bands")

        crossed = (ERASER_X + ERASER_COLUMNS // 2, BAND_TOPS[0] + BAND_ROWS // 2)
        crossed_before = probe.word(*crossed)
        label, button, position, shown = PRESETS[4]
        eraser = s.preset(button, position, shown)
        session.expect(eraser, Hex(with_alpha(colour, oracle.alpha_from_position(position))),
                       "the colour slot after TRNS: the swatch under its alpha")
        s.stroke(column_band(ERASER_X, ERASER_COLUMNS, ERASER_Y[0], ERASER_Y[1]), eraser)
        s.end_stroke()
        erased = rect_points(ERASER_X, ERASER_Y[0], ERASER_X + ERASER_COLUMNS - 1, ERASER_Y[1])
        s.check_words(erased, eraser, "the TRNS stroke")
        s.check_words([p for p in rect_points(BAND_X[0], BAND_TOPS[0], BAND_X[1], BAND_TOPS[0] + BAND_ROWS - 1)
                       if p not in set(erased)], rows[0]["word"], "the opaque band beside the TRNS stroke")
        crossed_after = probe.word(*crossed)
        session.expect(alpha_of(crossed_after), 0, "the alpha of the crossed pixel after the TRNS stroke (%s)"
                       % harness.fmt(crossed_after), at="bitmap point %s" % (crossed,))
        cut = [(x, y) for x in range(ERASER_X + 2, ERASER_X + ERASER_COLUMNS - 2)
               for y in range(BAND_TOPS[0] + 1, BAND_TOPS[0] + BAND_ROWS - 1)]
        after = s.screen(harness.all_of(*checks, s.shows_everywhere(cut, over(eraser, WHITE))),
                         "white where the TRNS stroke crossed the opaque band", "eraser")
        rows.append({"label": label, "shown": shown, "position": position, "word": crossed_after,
                     "sample": crossed})
        for row, shot in zip(rows, [before] * 4 + [after]):
            row["screen"] = s.shown(shot, row["sample"])
            row["over"] = over(row["word"], WHITE)
            s.expect_close(row["screen"], row["over"], "the %s stroke on screen: its word %s over white"
                           % (row["label"], harness.fmt(row["word"])), row["sample"], after, "failed-band")

        spot = s.spot(crossed, 64, 36)
        result = {
            "rows": rows, "colour": colour, "bitmap": s.bitmap, "crossed": crossed,
            "crossed_before": crossed_before, "crossed_after": crossed_after, "eraser": eraser,
            "strokes_png": s.dialog_picture(pictures, "strokes.png", after),
            "eraser_before_png": pictures.png("eraser-before.png", before, spot, 6),
            "eraser_after_png": pictures.png("eraser-after.png", after, spot, 6),
        }
    return result


# --------------------------------------------------------------------------
# 3 and 4: 50 % strokes, and one more over them with the button held.

HELD_BAND_TOPS = [80, 160, 240]
HATCH_X = (150, 232)
HATCH_Y = (40, 300)
HATCH_STEP = 8
ANIMATION_MOVES = (1, 2, 3, 5, 8, 12, 16, 20)


def hatch():
    """A zigzag between two columns whose corners all lie between the bands,
    so that each move's new point shows on white."""
    ys = [y for y in range(HATCH_Y[0], HATCH_Y[1] + 1, HATCH_STEP)
          if not any(top - 3 <= y <= top + BAND_ROWS + 2 for top in HELD_BAND_TOPS)]
    return [(HATCH_X[i % 2], y) for i, y in enumerate(ys)]


def held_stroke(probe, pictures):
    with guide_session(probe, "held") as session:
        s = Guide(session)
        session.pick(*STROKE_SWATCH)
        label, button, position, shown = PRESETS[2]
        band_word = s.preset(button, position, shown)
        for top in HELD_BAND_TOPS:
            s.stroke(band(BAND_X[0], BAND_X[1], top, BAND_ROWS), band_word)
            s.end_stroke()
        band_pixel = (80, HELD_BAND_TOPS[1] + BAND_ROWS // 2)
        band_middles = [(x, top + r) for top in HELD_BAND_TOPS for r in range(3, BAND_ROWS - 3)
                        for x in range(50, 331, 10) if not HATCH_X[0] - 4 <= x <= HATCH_X[1] + 4]
        true_bands = s.shows_everywhere(band_middles, over(band_word, WHITE))
        first = s.screen(true_bands, "the 50 % bands over white", "held-bands")

        session.pick(*HELD_SWATCH)
        held_word = probe.slot()
        alpha = oracle.alpha_from_position(position)
        session.expect(held_word, Hex(with_alpha(swatch_word(*HELD_SWATCH), alpha)),
                       "the colour slot after the pick of %s: its swatch under alpha %d" % (HELD_SWATCH, alpha))
        points = hatch()
        canvas_rect = probe.window(CANVAS)
        frames = [(first, canvas_rect, 120)]
        last_shot = []

        def keep_frame(moves, shot):
            if moves in ANIMATION_MOVES:
                frames.append((shot, canvas_rect, 30))
            last_shot[:] = [shot]

        moves = s.stroke(points, held_word, on_screen=True, after_move=keep_frame)
        held = last_shot[0]
        frames.append((held, canvas_rect, 100))

        # The middle of a segment between two bands is written by its own
        # move alone, on white, and shows in every repaint from that move's
        # on: moves - j + 1 of them for move j.
        between = [j for j in range(1, moves + 1) if points[j][1] - points[j - 1][1] == HATCH_STEP]
        middles = {j: middle_pixel(points[j - 1], points[j]) for j in between}
        traced = [between[0]] + between[-4:]
        segment_middles = {j: middles[j] for j in traced}
        s.check_words(list(segment_middles.values()), held_word, "the held stroke's segments")
        s.check_words([band_pixel], band_word, "the band pixel beside the held stroke")
        # The bands were shown once over white by the last erasing repaint;
        # the press's repaint and one per move have composited them again.
        band_times = moves + 2
        table = [{"what": "50 %% band, at %s" % (band_pixel,), "word": band_word, "point": band_pixel,
                  "times": band_times, "spread": True}]
        table += [{"what": "held stroke at %s, drawn by move %d of %d" % (segment_middles[j], j, moves),
                   "word": held_word, "point": segment_middles[j], "times": moves - j + 1, "spread": False}
                  for j in traced]
        for row in table:
            row["expected_held"] = composited(row["word"], row["times"])
            row["over"] = over(row["word"], WHITE)
            row["held"] = s.shown(held, row["point"], row["spread"])
            s.expect_close(row["held"], row["expected_held"], "while held, the word composited %d times over white"
                           % row["times"], row["point"], held, "held")

        s.end_stroke()
        hatch_middles = list(middles.values())
        hatch_screen = [s.canvas.shown_at(*p) for p in hatch_middles]
        released = s.screen(
            harness.all_of(true_bands, harness.shows(hatch_screen, over(held_word, WHITE), TOLERANCE),
                           harness.nowhere_darker(hatch_screen, min(over(held_word, WHITE)) - TOLERANCE)),
            "the true picture after the release", "released")
        for row in table:
            row["released"] = s.shown(released, row["point"], row["spread"])
            s.expect_close(row["released"], row["over"], "after the release, the word over white", row["point"],
                           released, "released")
        frames.append((released, canvas_rect, 250))

        # Below the lowest band, where the last moves' segments are.
        spot = s.spot((HATCH_X[0] + 30, HELD_BAND_TOPS[-1] + BAND_ROWS + 22), 64, 56)
        return {
            "moves": moves, "band_word": band_word, "held_word": held_word, "table": table,
            "held_png": s.dialog_picture(pictures, "held.png", held),
            "held_spot_png": pictures.png("held-spot.png", held, spot, 6),
            "released_png": s.dialog_picture(pictures, "released.png", released),
            "released_spot_png": pictures.png("released-spot.png", released, spot, 6),
            "animation": pictures.gif("stroke.gif", frames),
            "frames": len(frames),
        }


# --------------------------------------------------------------------------
# 5: the stroke benchmark, run as bench/run.sh runs it.


def benchmark(build, bench):
    run = subprocess.run([os.path.join(ROOT, "tools", "wine-run.sh"), build, "./" + os.path.basename(bench)],
                         cwd=os.path.dirname(bench), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                         timeout=600)
    if run.returncode != 0:
        raise Failure("the stroke benchmark failed (%d): %s" % (run.returncode, run.stderr[-2000:]))
    rows, info = {}, {}
    for line in run.stdout.splitlines():
        fields = line.rstrip("\r").split("\t")
        if fields[0] == "row" and len(fields) >= 4:
            rows[fields[1]] = (float(fields[2]), float(fields[3]))
        elif fields[0] == "info" and len(fields) >= 3:
            info[fields[1]] = fields[2]

    def row(prefix):
        found = [value for name, value in rows.items() if name.startswith(prefix)]
        if len(found) != 1:
            raise Failure("the stroke benchmark printed no single row %r" % prefix)
        return found[0]

    def value(key):
        if key not in info:
            raise Failure("the stroke benchmark printed no %r" % key)
        return info[key]

    # Each canvas the benchmark measured prints its pixel format as
    # "canvas bitmap (NAME)", and its other lines by that NAME.
    names = {v: k[len("canvas bitmap ("):-1] for k, v in info.items()
             if k.startswith("canvas bitmap (") and k.endswith(")")}
    canvases = []
    for pixel_format in ("32bppARGB", "32bppPARGB"):
        if pixel_format not in names:
            raise Failure("the stroke benchmark measured no %s canvas; its canvas bitmaps: %s"
                             % (pixel_format, names))
        name = names[pixel_format]
        median, p95 = row("move, %s canvas" % pixel_format)
        canvases.append({"format": pixel_format, "median": median, "p95": p95,
                         "kept": [value("word 0x%08X read back, %s" % (w, name)) for w in (0x7F336699, 0x00336699)],
                         "allocations": value("allocations in 1000 moves, %s (gdiplus.dll HeapAlloc)" % name)})
    if canvases[0]["kept"] != ["0x7F336699", "0x00336699"]:
        raise Failure("the shipped canvas did not keep its words: %s" % canvases[0]["kept"])
    # What the guide says of the premultiplied canvas must still be so.
    if "0x7F336699" in canvases[1]["kept"] or "0x00336699" in canvases[1]["kept"]:
        raise Failure("the premultiplied canvas kept a word: %s" % canvases[1]["kept"])
    return {"canvases": canvases, "client": value("canvas client")}


# --------------------------------------------------------------------------
# The guide.


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
    lines += ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]
    return "\n".join(lines)


def channels(rgb):
    return "(%s)" % ", ".join("%d" % round(c) for c in rgb)


def write_guide(path, first, held, bench, sizes):
    colour = first["colour"]
    width, height, pixel_format = first["bitmap"]
    presets_table = table(
        ["Preset", "Alpha field", "Slider", "Bitmap pixel", "Word stored (read back)", "Screen pixel (read back)",
         "The word over white"],
        [["**%s**" % r["label"], r["shown"], r["position"], "(%d, %d)" % r["sample"], "`%s`" % harness.fmt(r["word"]),
          "`%s` %s" % (hex_rgb(r["screen"]), channels(r["screen"])),
          "`%s` %s" % (hex_rgb(r["over"]), channels(r["over"]))] for r in first["rows"]])
    held_table = table(
        ["Pixel", "Word stored", "Repaints it has been through", "Screen while held (read back)",
         "Expected after that many", "Screen after the release (read back)", "The word over white"],
        [[r["what"], "`%s`" % harness.fmt(r["word"]), r["times"], "`%s`" % hex_rgb(r["held"]),
          "`%s`" % hex_rgb(r["expected_held"]), "`%s`" % hex_rgb(r["released"]), "`%s`" % hex_rgb(r["over"])]
         for r in held["table"]])
    argb, pargb = bench["canvases"]
    bench_table = table(
        ["Canvas bitmap", "One move, median", "p95", "`0x7F336699` read back", "`0x00336699` read back",
         "GDI+ heap allocations in 1000 moves"],
        [["%s (%s)" % (c["format"], "the program's" if c["format"] == "32bppARGB" else "made from a graphics"),
          "%.1f µs" % c["median"], "%.1f µs" % c["p95"], "`%s`" % c["kept"][0], "`%s`" % c["kept"][1],
          c["allocations"]] for c in (argb, pargb)])
    size_table = table(["Picture", "Bytes"], [["`%s`" % n, "{:,}".format(b)] for n, b in sorted(sizes.items())]
                       + [["all together", "{:,}".format(sum(sizes.values()))]])
    half = first["rows"][2]
    a = alpha_of(half["word"])
    r, g, b = rgb_of(half["word"])

    text = f"""# Per-pixel alpha in Lintrove, in pictures

Lintrove draws by writing 32-bit colour words straight into the pixels of a GDI+ bitmap, alpha
included, and shows that bitmap over white. This page shows what that means, one picture at a time:
what a stroke stores and what the screen then shows, why a stroke with alpha 0 erases, and why a
stroke looks denser while the mouse button is held.

Everything here was made by the program itself: `docs/make/alpha-guide.sh` starts Lintrove under
Wine, draws every stroke with real mouse input, reads each stored word back out of the running
program's canvas bitmap (the test suite's probe hooks the program's GUI thread and locks the bitmap
for reading there, between two of its messages), reads each screen pixel back from a screenshot,
checks every number against what it should be, and writes this page and its pictures. Nothing was drawn or typed by hand. (Under
Wine the window frame is Wine's; the dialog inside has its Windows geometry.)

## The colour word, for a GDI programmer

A 32-bit DIB section in GDI holds one `DWORD` per pixel with the bytes blue, green, red and a fourth
byte that most of GDI ignores; `AlphaBlend` with `AC_SRC_ALPHA` reads that byte as alpha, and wants
the colour bytes already multiplied by it. GDI+ gives these layouts names. The canvas bitmap of the
running program is {width} × {height} pixels of **`PixelFormat32bppARGB`** (`0x{pixel_format:08X}`): the
same byte order (B, G, R, A in memory, so a `DWORD` read gives `0xAARRGGBB`), but with *straight*
colour: red, green and blue are the colour itself, whatever the alpha. Its sibling
`PixelFormat32bppPARGB` is the premultiplied kind that `AlphaBlend` expects.

The program locks that bitmap with `GdipBitmapLockBits` and stores whole words: every pixel a stroke
crosses gets the current colour word, alpha and all, replacing what was there; nothing is blended into
the bitmap. Blending happens only on the screen: the canvas fills itself white and draws the bitmap
with `GdipDrawImageRectI`, source over, so each channel shows as

    screen = colour × A/255 + under × (255 − A)/255        (under = 255, white, after an erase)

## 1. What a stroke stores and what it shows

![Five strokes of one colour: opaque, 75 %, 50 %, 25 %, and a transparent one across the opaque one](alpha/{first["strokes_png"]})

One colour from the palette, `0x{colour & 0xFFFFFF:06X}` (column {STROKE_SWATCH[0]}, row {STROKE_SWATCH[1]}), drawn top to bottom at the presets
"OPQ", "75%", "50%" and "25%", one stroke each (a serpentine of {BAND_ROWS} rows); then "TRNS" and one
stroke down across the opaque one. Each row of the table is one stroke: what the "Alpha" group
showed, the word read back from the canvas bitmap at one of its pixels, and that pixel on the screen.

{presets_table}

The stored word is always the palette colour with the preset's alpha byte: alpha is 255 minus the
slider's position, so "75%" stores `0x{alpha_of(first["rows"][1]["word"]):02X}` even though the field shows {first["rows"][1]["shown"]}. The field shows
the button's number and is never read back: typing a number into it changes nothing, and the
strokes follow the slider. The screen pixel is that word over white: at "50%", red is {r} × {a}/255 + 255 × {255 - a}/255 = {over(half["word"], WHITE)[0]:.1f}, and the
screenshot has {half["screen"][0]}. (The screen pixels come from Wine's GDI+; they agree with the formula to
within {TOLERANCE} per channel, or this page would not have been written.)

## 2. The eraser

| Before the TRNS stroke | After it |
|---|---|
| ![The opaque stroke, enlarged 6 times](alpha/{first["eraser_before_png"]}) | ![The same spot after the transparent stroke crossed it](alpha/{first["eraser_after_png"]}) |

The opaque stroke, enlarged 6 times (each screen pixel a 6 × 6 block), before and after the "TRNS"
stroke crossed it. The crossed pixel at bitmap point {first["crossed"]} held `{harness.fmt(first["crossed_before"])}` before
and holds `{harness.fmt(first["crossed_after"])}` after: the same colour, alpha 0. The stroke did not blend anything
away; it stored a word whose alpha is 0, and a word with alpha 0 contributes nothing over white:
colour × 0 + 255 × 255/255 = 255. The colour bits stay in the bitmap, invisible.

## 3. Denser while held

While the button is down, the canvas skips its erase: every move writes its segment into the bitmap
and asks for a repaint, and each repaint draws the whole bitmap again over what the screen already
shows. A pixel with alpha between 1 and 254 is then composited over its own last appearance, once per
repaint, and creeps towards its opaque colour. Only the release's repaint erases to white first and
shows the true picture.

Three strokes at 50 % in `0x{held["band_word"] & 0xFFFFFF:06X}`, released; then one more at 50 % in
`0x{held["held_word"] & 0xFFFFFF:06X}` (column {HELD_SWATCH[0]}, row {HELD_SWATCH[1]}), a zigzag across them. **The first picture was taken with
the button still down, after the held stroke's {held["moves"]} moves**, each of which had its repaint before the
next one came (the press had one too). The second was taken after the release.

| While held, after {held["moves"]} moves | After the release |
|---|---|
| ![The dialog with the button still down](alpha/{held["held_png"]}) | ![The dialog after the release](alpha/{held["released_png"]}) |
| ![The same spot while held, enlarged 6 times](alpha/{held["held_spot_png"]}) | ![The same spot after the release, enlarged 6 times](alpha/{held["released_spot_png"]}) |

The enlarged spot (6 times, nearest neighbour) is where the held stroke leaves the lowest band: the
band's last rows and the segments of the last few moves, each lighter than the one before it. The
stored words never change; only the number of times the screen has composited them does:

{held_table}

The expected column composites the word over white that many times, rounding to whole 8-bit values
after each repaint as the screen does. The band had been shown once by the erasing repaint before
the held stroke began, so it has been through {held["moves"] + 2} repaints; the held stroke's first segment has been
through {held["moves"]}, its last one through one, which is the true picture already. On the one-pixel lines the
screen pixel is the one that shows the line among the 3 × 3 round the place the arithmetic gives:
the canvas stretches its {width} × {height} bitmap into 384 × 384, so a bitmap pixel shows up to 2 screen
pixels right of and below its own place, and Wine's sampling can put a one-pixel line one pixel
off the place that stretch gives.

## 4. The animation

![A stroke at 50 % drawn over three others and released](alpha/{held["animation"]})

The same held stroke as a short animation ({held["frames"]} frames of the canvas: before the press,
after moves {", ".join(str(m) for m in ANIMATION_MOVES)} and {held["moves"]}, and after the release). It is the picture at the top of the README.

## 5. Why the canvas stores straight ARGB

GDI+ makes a bitmap from a graphics (`GdipCreateBitmapFromGraphics`) as {pargb["format"]}; the program
makes its canvas with `GdipCreateBitmapFromScan0(..., PixelFormat32bppARGB, NULL, ...)` instead. The
stroke benchmark (`bench/stroke_bench.cpp`, run by this page's command under Wine on the
{bench["client"]} canvas) times the same stroke's moves on both and writes two words into each:

{bench_table}

A pixel writer asks for `PixelFormat32bppARGB` and gets it on either bitmap, but on the premultiplied
one each lock converts the whole bitmap to straight ARGB and each unlock converts it back, so a move
that writes a few dozen pixels pays for all {width * height:,} of them, twice: {pargb["median"] / argb["median"]:.0f} times the time of the
same move on the program's canvas.
Worse, the words do not survive the round trip: a partly transparent word comes back rounded
(`0x7F336699` as `{pargb["kept"][0]}`) and a word with alpha 0 comes back as `{pargb["kept"][1]}`, its colour gone, so a
stroke would not store what it was given.

## How this page is made

`docs/make/alpha-guide.sh` regenerates this page and everything in `docs/alpha/` (or
`docs/make/alpha-guide.sh DIR` writes them into another folder); `tools/test.sh` runs the same
generator into a scratch folder of the build tree, so a change that breaks a picture or a number
fails the tests. The pictures are PNG screenshots (with a palette of their own colours where they
have at most 256), enlargements repeat each pixel, and the animation is a GIF whose every frame has
the palette of its own colours, at most 256; each picture is read back with ImageMagick and must
show its screenshots pixel for pixel, so no picture is resampled or dithered. The benchmark's times
are this machine's, under Wine, and change from run to run; the words do not.

{size_table}
"""
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


# --------------------------------------------------------------------------


def main():
    parser = harness.parser(__doc__, shots="folder for the screenshots of a failed check")
    parser.add_argument("--bench", required=True, help="stroke_bench.exe of the tree")
    parser.add_argument("--out", required=True, help="folder for alpha.md and alpha/")
    args = parser.parse_args()
    harness.end_on_sigterm()
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    shots = os.path.abspath(args.shots)
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    harness.configure_from(args, shots=shots)

    # Everything is made in a scratch folder beside the guide and moved into
    # place only when every check has held.
    work = tempfile.mkdtemp(prefix=".alpha-guide-", dir=out)
    try:
        pictures = Pictures(os.path.join(work, "alpha"))
        probe = Probe()
        try:
            first = presets_and_eraser(probe, pictures)
            held = held_stroke(probe, pictures)
        finally:
            probe.close()
        bench = benchmark(os.path.abspath(args.build), os.path.abspath(args.bench))
        sizes = pictures.sizes()
        if sizes["stroke.gif"] > ANIMATION_BUDGET:
            raise Failure("the animation takes %d bytes, more than %d" % (sizes["stroke.gif"], ANIMATION_BUDGET))
        if sum(sizes.values()) > PICTURES_BUDGET:
            raise Failure("the pictures take %d bytes, more than %d" % (sum(sizes.values()), PICTURES_BUDGET))
        write_guide(os.path.join(work, "alpha.md"), first, held, bench, sizes)

        shutil.rmtree(os.path.join(out, "alpha"), ignore_errors=True)
        os.replace(os.path.join(work, "alpha"), os.path.join(out, "alpha"))
        os.replace(os.path.join(work, "alpha.md"), os.path.join(out, "alpha.md"))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    shutil.rmtree(shots)
    print("wrote %s and %s/ (%d pictures, %d bytes)" % (os.path.join(out, "alpha.md"), os.path.join(out, "alpha"),
                                                      len(sizes), sum(sizes.values())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
