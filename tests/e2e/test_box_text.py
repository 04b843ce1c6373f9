"""The "GDIPlus version" box shows its caption and its version text whole.

A helper of the suite draws each text with the font the box uses (the system's
caption and message fonts); the test looks for that drawing, pixel for pixel,
in a screenshot of the open box. A clipped last digit or a caption cut short
by the close box leaves no place where the whole drawing matches."""

import os
import subprocess

from harness import CHECK_GDIP, CONFIG, Failure, LintroveTest, Miss, distance, session_env

# A screen pixel belongs to the text when it is this close to the text's colour.
INK_TOLERANCE = 64


class Mask:
    """The pixels a text inks, trimmed to their bounding box."""

    def __init__(self, text, colour, ink):
        self.text = text
        self.colour = colour
        left = min(x for x, _ in ink)
        top = min(y for _, y in ink)
        self.width = max(x for x, _ in ink) - left + 1
        self.height = max(y for _, y in ink) - top + 1
        self.ink = {(x - left, y - top) for x, y in ink}


def drawn_text(kind, text):
    """The Mask of text as the system draws it in its kind ("caption" or "message") of font."""
    helper = os.path.join(os.path.dirname(CONFIG["probe"]), "lintrove_text_mask.exe")
    run = subprocess.run([CONFIG["loader"], helper, kind, text], env=session_env(), stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
    if run.returncode != 0:
        raise Failure("lintrove_text_mask %s %r failed (exit %d): %s" % (kind, text, run.returncode, run.stderr),
                      kind="harness")
    lines = run.stdout.splitlines()
    width, height, red, green, blue = (int(v) for v in lines[0].split())
    ink = {(x, y) for y, row in enumerate(lines[1:1 + height]) for x, c in enumerate(row[:width]) if c == "#"}
    if not ink:
        raise Failure("lintrove_text_mask drew no pixel of %r" % text, kind="harness")
    return Mask(text, (red, green, blue), ink)


def best_place(shot, rect, mask):
    """Where in rect (left, top, right, bottom) the screen is most like the mask:
    (differing pixels, left, top, the mask columns that differ)."""
    left, top, right, bottom = rect
    inked = [[distance(shot.pixel(x, y), mask.colour) <= INK_TOLERANCE for x in range(left, right)]
             for y in range(top, bottom)]
    best = None
    for oy in range(0, bottom - top - mask.height + 1):
        for ox in range(0, right - left - mask.width + 1):
            differing = [x for y in range(mask.height) for x in range(mask.width)
                         if inked[oy + y][ox + x] != ((x, y) in mask.ink)]
            if best is None or len(differing) < len(best[0]):
                best = (differing, left + ox, top + oy)
                if not differing:
                    return 0, best[1], best[2], []
    differing, x, y = best
    return len(differing), x, y, sorted(set(differing))


class VersionBoxText(LintroveTest):
    def test_caption_and_version_are_whole_on_screen(self):
        s = self.session
        version = self.probe.version("Gdiplus.dll")
        cases = [("caption", "GDIPlus version"), ("message", version)]
        masks = [drawn_text(kind, text) for kind, text in cases]

        s.press_button(CHECK_GDIP)
        (box,) = s.wait_boxes(1)
        s.expect(box["text"], version, "the box's text: gdiplus.dll's file version")
        rect = box["rect"]

        def whole(shot):
            """None when both texts show whole; else where the first one's best match differs."""
            for (kind, text), mask in zip(cases, masks):
                differing, x, y, columns = best_place(shot, rect, mask)
                if differing:
                    shown = columns[:3] + ["..."] + columns[-3:] if len(columns) > 6 else columns
                    return Miss((x, y), "%d pixels differing, in columns %s of %d" % (differing, shown, mask.width),
                                "the box's %s %r whole (%d x %d pixels as the %s font draws it)"
                                % (kind, text, mask.width, mask.height, kind), "the text's best match in the box")
            return None

        s.expect_screen(whole, "the box's caption and version text whole", "box", whole_screen=True)
        s.key("Return")  # the box's OK button has the focus
        s.wait_boxes(0)
