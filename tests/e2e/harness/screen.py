"""Screenshots of the session's root window, taken by ImageMagick's import
and read with Pillow as 8-bit RGB, and the checks a test makes of them. A
check is a function of a Shot that gives None when it holds, or a Miss: the
first screen pixel where it does not, with the colour seen there and the
colour expected."""

import io
import os
import subprocess

from .config import CONFIG, X_TIMEOUT, session_env
from .judge import Failure
from .pillow import NEAREST, Image

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


class Shot:
    """A screen's pixels, held as a Pillow RGB image."""

    def __init__(self, image):
        if image.mode != "RGB":
            raise ValueError("a %s picture of mode %s, not 8-bit RGB" % (image.format, image.mode))
        self.width, self.height = image.size
        self._image = image
        self._pixels = image.load()

    @classmethod
    def read(cls, picture):
        """The Shot of a picture file's bytes (ImageMagick's PPM), as Pillow
        reads it; ValueError unless it is a whole RGB picture."""
        try:
            image = Image.open(io.BytesIO(picture))
            image.load()
        except OSError as unread:
            raise ValueError("not a picture Pillow reads (%d bytes): %s" % (len(picture), unread))
        return cls(image)

    @classmethod
    def from_rgb(cls, width, height, data):
        """A made-up screen: its RGB bytes row by row."""
        return cls(Image.frombytes("RGB", (width, height), bytes(data)))

    def pixel(self, x, y):
        return self._pixels[x, y]

    def near(self, x, y, colour, tolerance=0, radius=1):
        """Whether some pixel within radius of (x, y) matches colour within tolerance per channel."""
        return self.closest(x, y, colour, radius) <= tolerance

    def neighbourhood(self, x, y, radius=1):
        """The pixels within radius of (x, y) that lie on the screen."""
        for yy in range(max(0, y - radius), min(self.height, y + radius + 1)):
            for xx in range(max(0, x - radius), min(self.width, x + radius + 1)):
                yield self.pixel(xx, yy)

    def closest(self, x, y, colour, radius=1):
        """The smallest per-channel distance to colour among the pixels within radius of (x, y)."""
        return min((distance(p, colour) for p in self.neighbourhood(x, y, radius)), default=256)

    def farthest(self, x, y, colour, radius=1):
        """The largest per-channel distance from colour among the pixels within radius of (x, y)."""
        return max((distance(p, colour) for p in self.neighbourhood(x, y, radius)), default=0)

    def darkest(self, x, y, radius=1):
        """The lowest channel value among the pixels within radius of (x, y)."""
        return min(min(p) for p in self.neighbourhood(x, y, radius))

    def rgb_rows(self, rect):
        """The RGB bytes of each row of a rectangle (left, top, right, bottom) of the screen."""
        left, top, right, bottom = rect
        data = self._image.crop(rect).tobytes()
        row = (right - left) * 3
        return [data[i:i + row] for i in range(0, len(data), row)]

    def image(self, rect=None, scale=1):
        """A rectangle (left, top, right, bottom; the whole screen if None) as
        a Pillow RGB image, each pixel repeated scale times both ways: a
        nearest-neighbour enlargement."""
        left, top, right, bottom = rect or (0, 0, self.width, self.height)
        if not (0 <= left < right <= self.width and 0 <= top < bottom <= self.height):
            raise ValueError("the rectangle %s is not within the %d x %d screen"
                             % ((left, top, right, bottom), self.width, self.height))
        image = self._image.crop((left, top, right, bottom))
        if scale > 1:
            image = image.resize((image.width * scale, image.height * scale), NEAREST)
        return image

    def save(self, name, crop=None):
        """Keeps the screenshot as SHOTS/name.png; crop = (left, top, right,
        bottom), of which the part on the screen is kept (the whole screen
        when none of it is)."""
        left, top, right, bottom = crop if crop else (0, 0, self.width, self.height)
        rect = (max(0, left), max(0, top), min(self.width, right), min(self.height, bottom))
        if rect[0] >= rect[2] or rect[1] >= rect[3]:
            rect = None
        path = os.path.join(CONFIG["shots"], name + ".png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        self.image(rect).save(path, "PNG")
        return path


def distance(a, b):
    return max(abs(p - q) for p, q in zip(a, b))


_imagemagick = {}


def imagemagick(tool):
    """The path of ImageMagick's own tool (import, convert) of that name on PATH.
    The first one found that is a compiled program and calls itself ImageMagick
    is taken: a machine may put a script of the same name ahead of it (one that
    stands in for convert and changes some of its calls), and a command of that
    name may be another program's."""
    if tool in _imagemagick:
        return _imagemagick[tool]
    passed = []
    for folder in os.environ.get("PATH", os.defpath).split(os.pathsep):
        path = os.path.join(folder or ".", tool)
        if not (os.path.isfile(path) and os.access(path, os.X_OK)):
            continue
        with open(path, "rb") as f:
            if f.read(4) != b"\x7fELF":
                passed.append("%s (a script)" % path)
                continue
        banner = subprocess.run([path, "-version"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True, errors="replace", timeout=X_TIMEOUT).stdout
        if banner.startswith("Version: ImageMagick"):
            _imagemagick[tool] = path
            return path
        passed.append("%s (%r)" % (path, banner.split("\n", 1)[0]))
    raise RuntimeError("no ImageMagick %s on PATH; found %s" % (tool, ", ".join(passed) or "none by that name"))


def grab():
    """A screenshot of the session's whole screen; it fails after X_TIMEOUT
    seconds rather than wait for ever on a hung X server."""
    env = session_env()
    command = [imagemagick("import"), "-display", env["DISPLAY"], "-window", "root", "-depth", "8", "ppm:-"]
    try:
        run = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=X_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("%s did not finish within %g s (is the session's X server hung?)"
                      % (" ".join(command), X_TIMEOUT), kind="harness")
    if run.returncode != 0:
        raise Failure("%s failed with exit code %d: %s"
                      % (" ".join(command), run.returncode, run.stderr.decode("utf-8", "replace").strip()),
                      kind="harness")
    try:
        return Shot.read(run.stdout)
    except ValueError as unread:
        raise Failure("%s gave no screenshot: %s" % (" ".join(command), unread), kind="harness")


# --------------------------------------------------------------------------
# Checks of a shot.


class Miss:
    """Where a check of the screen did not hold: the screen pixel, the colour
    it shows, and what the check wanted there."""

    def __init__(self, at, seen, expected, how=None):
        self.at = tuple(at)
        self.seen = seen
        self.expected = expected
        self.how = how

    def __repr__(self):
        return "screen pixel %s shows %s, expected %s%s" % (
            self.at, self.seen, self.expected, " (%s)" % self.how if self.how else "")


def shows(points, colour, tolerance=0, radius=1):
    """Some pixel within radius of each screen point is within tolerance per
    channel of colour."""
    how = "within %d per channel" % tolerance if tolerance else "to match exactly"
    if radius:
        how += ", at a pixel within %d of it" % radius
    points = list(points)

    def check(shot):
        for x, y in points:
            if shot.closest(x, y, colour, radius) > tolerance:
                return Miss((x, y), shot.pixel(x, y), colour, how)
        return None
    return check


def nowhere_darker(points, floor, radius=1):
    """No pixel within radius of each screen point has a channel below floor."""
    points = list(points)

    def check(shot):
        for x, y in points:
            if shot.darkest(x, y, radius) < floor:
                return Miss((x, y), min(shot.neighbourhood(x, y, radius), key=min), "no channel below %d" % floor,
                            "the darkest pixel within %d" % radius)
        return None
    return check


def somewhere_darker(points, ceiling, radius=1):
    """Some pixel within radius of each screen point has a channel at most ceiling."""
    points = list(points)

    def check(shot):
        for x, y in points:
            if shot.darkest(x, y, radius) > ceiling:
                return Miss((x, y), min(shot.neighbourhood(x, y, radius), key=min),
                            "a channel at most %d" % ceiling, "the darkest pixel within %d" % radius)
        return None
    return check


def off(points, colour, least, radius=1):
    """Some pixel within radius of each screen point differs from colour by at
    least `least` in a channel: something shows there."""
    points = list(points)

    def check(shot):
        for x, y in points:
            if shot.farthest(x, y, colour, radius) < least:
                return Miss((x, y), shot.pixel(x, y), "at least %d off %s" % (least, colour),
                            "within %d" % radius if radius else None)
        return None
    return check


def everywhere(points, colour, tolerance=0, radius=1):
    """Every pixel within radius of each screen point is within tolerance of colour."""
    points = list(points)

    def check(shot):
        for x, y in points:
            if shot.farthest(x, y, colour, radius) > tolerance:
                far = max(shot.neighbourhood(x, y, radius), key=lambda p: distance(p, colour))
                return Miss((x, y), far, colour, "every pixel within %d, to %d per channel" % (radius, tolerance))
        return None
    return check


def all_of(*checks):
    def check(shot):
        for one in checks:
            miss = one(shot)
            if miss is not None:
                return miss
        return None
    return check
