#!/usr/bin/python3
"""The harness's pictures without Wine: ImageMagick's screenshots read as the
pixels they hold, at either depth; crops and enlargements of a shot exact;
the docs' PNGs and GIFs, as ImageMagick reads them back, exactly their
screenshots (colours one step apart kept apart, a frame of 257 colours
refused, each frame's delay and the endless loop kept), and the check of a
picture failing where it should; a command run under an interpreter without
Pillow stops at once, naming both.

  pictures_test.py     (run by ctest as e2e_pictures)
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import harness  # noqa: E402
from harness import pictures  # noqa: E402
from harness.pillow import Image  # noqa: E402
from harness.screen import Shot  # noqa: E402


def magick(tool, *args, stdin=None):
    """ImageMagick's own tool's output (bytes)."""
    return subprocess.run([harness.imagemagick(tool), *args], input=stdin, stdout=subprocess.PIPE, check=True,
                          timeout=60).stdout


def shown_rgb(path):
    """Every frame of a picture as ImageMagick shows it, 8-bit RGB, one after the other."""
    return magick("convert", path, "-coalesce", "-depth", "8", "rgb:-")


def rgb_image(width, height, colour_at):
    return Image.frombytes("RGB", (width, height),
                           bytes(c for y in range(height) for x in range(width) for c in colour_at(x, y)))


# Colours one step apart in one channel: a palette made by nearest colour
# through a coarse cache (as Pillow's own conversion to a given palette does)
# takes some of them for others.
NEIGHBOURS = [(10, 20, 30), (11, 20, 30), (10, 21, 30), (10, 20, 31), (11, 21, 31), (255, 255, 255), (254, 255, 255)]


def neighbours_image(width=29, height=13, shift=0):
    return rgb_image(width, height, lambda x, y: NEIGHBOURS[(x * 3 + y + shift) % len(NEIGHBOURS)])


def many_colours_image(count, width=40):
    return rgb_image(width, (count + width - 1) // width,
                     lambda x, y: (min(y * width + x, count - 1) % 256, min(y * width + x, count - 1) // 256, 7))


class Screenshots(unittest.TestCase):
    def test_a_ppm_from_imagemagick_reads_as_its_pixels_at_8_and_16_bits(self):
        # 3 x 2, so that a swap of width and height or of channels shows.
        pixels = bytes([1, 2, 3, 250, 251, 252, 7, 8, 9, 100, 0, 200, 0, 0, 0, 255, 255, 255])
        for depth in ("8", "16"):
            with self.subTest(depth=depth):
                ppm = magick("convert", "-size", "3x2", "-depth", "8", "rgb:-", "-depth", depth, "ppm:-", stdin=pixels)
                shot = Shot.read(ppm)
                self.assertEqual((shot.width, shot.height), (3, 2))
                self.assertEqual(shot.pixel(2, 0), (7, 8, 9))
                self.assertEqual(shot.pixel(0, 1), (100, 0, 200))
                self.assertEqual(shot.image().tobytes(), pixels)

    def test_a_cut_short_or_foreign_screenshot_is_refused_not_read_short(self):
        ppm = magick("convert", "-size", "20x10", "xc:#336699", "-depth", "8", "ppm:-")
        for what, blob in [("cut short", ppm[:-7]), ("empty", b""), ("not a picture", b"P6 nonsense\n")]:
            with self.subTest(what):
                with self.assertRaises(ValueError):
                    Shot.read(blob)

    def test_crops_and_enlargements_repeat_each_screen_pixel_exactly(self):
        shot = Shot.from_rgb(7, 5, bytes(c for y in range(5) for x in range(7) for c in (x * 30, y * 50, x * y)))
        for rect, scale in [((0, 0, 7, 5), 1), ((2, 1, 5, 4), 1), ((2, 1, 5, 4), 6), ((6, 4, 7, 5), 3)]:
            with self.subTest(rect=rect, scale=scale):
                image = shot.image(rect, scale)
                left, top, right, bottom = rect
                self.assertEqual(image.size, ((right - left) * scale, (bottom - top) * scale))
                expected = bytes(c for y in range(image.height) for x in range(image.width)
                                 for c in shot.pixel(left + x // scale, top + y // scale))
                self.assertEqual(image.tobytes(), expected)
        with self.assertRaises(ValueError):
            shot.image((5, 0, 8, 5))

    def test_a_kept_screenshot_holds_the_part_of_its_crop_on_the_screen(self):
        shot = Shot.from_rgb(7, 5, bytes(c for y in range(5) for x in range(7) for c in (x * 30, y * 50, 9)))
        with tempfile.TemporaryDirectory(prefix="lintrove-pictures-") as shots:
            saved = dict(harness.CONFIG)
            harness.CONFIG["shots"] = shots
            try:
                # Partly off the screen; wholly off it; none.
                for crop, kept in [((-3, 2, 4, 9), (0, 2, 4, 5)), ((10, 10, 20, 20), (0, 0, 7, 5)),
                                   (None, (0, 0, 7, 5))]:
                    with self.subTest(crop=crop):
                        path = shot.save("kept", crop)
                        self.assertEqual(shown_rgb(path), shot.image(kept).tobytes())
            finally:
                harness.CONFIG.clear()
                harness.CONFIG.update(saved)


class DocsPictures(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="lintrove-pictures-")
        self.folder = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def test_a_palette_of_the_pictures_own_colours_up_to_256(self):
        for what, image, paletted in [("colours one step apart", neighbours_image(), True),
                                      ("256 colours", many_colours_image(256), True),
                                      ("257 colours", many_colours_image(257), False)]:
            with self.subTest(what):
                result = pictures.paletted(image)
                if not paletted:
                    self.assertIsNone(result)
                    continue
                self.assertEqual(result.mode, "P")
                self.assertEqual(result.convert("RGB").tobytes(), image.tobytes())

    def test_a_png_shows_its_screenshot_with_and_without_a_palette(self):
        for what, image in [("7 colours", neighbours_image()), ("257 colours", many_colours_image(257))]:
            with self.subTest(what):
                path = pictures.write_png(os.path.join(self.folder, "picture.png"), image)
                self.assertEqual(shown_rgb(path), image.tobytes())

    def test_a_gif_shows_each_frame_exactly_with_its_delay_and_loops_for_ever(self):
        base = neighbours_image()
        # A frame that changes a few pixels only (Pillow writes what changed),
        # one with other colours, and one back at the first.
        patched = base.copy()
        for x in range(3, 6):
            patched.putpixel((x, 4), (11, 20, 30))
        frames = [(base, 120), (patched, 30), (neighbours_image(shift=2), 30), (base, 250)]
        path = pictures.write_gif(os.path.join(self.folder, "animation.gif"), frames)
        self.assertEqual(shown_rgb(path), b"".join(image.tobytes() for image, _ in frames))
        self.assertEqual(magick("identify", "-format", "%T ", path).split(), [b"120", b"30", b"30", b"250"])
        self.assertIn(b"Iterations: 0", magick("identify", "-verbose", path))

    def test_a_gif_frame_of_more_than_256_colours_fails_naming_the_frame(self):
        frames = [(many_colours_image(256), 50), (many_colours_image(257), 50)]
        with self.assertRaises(harness.Failure) as failed:
            pictures.write_gif(os.path.join(self.folder, "animation.gif"), frames)
        self.assertIn("frame 1 of animation.gif has 257 colours", str(failed.exception))

    def test_the_check_of_a_picture_names_the_frame_the_pixel_and_both_colours(self):
        image = neighbours_image()
        path = os.path.join(self.folder, "picture.png")
        image.save(path)
        other = image.copy()
        other.putpixel((5, 3), (1, 2, 3))
        wanted_at = image.getpixel((5, 3))
        with self.assertRaises(harness.Failure) as failed:
            pictures.check_shows(path, [other])
        for part in ("frame 0 of picture.png as ImageMagick shows it", "expected (1, 2, 3)",
                     "seen %s" % (wanted_at,), "pixel (5, 3)"):
            self.assertIn(part, str(failed.exception))
        with self.assertRaises(harness.Failure) as failed:
            pictures.check_shows(path, [image, image])
        self.assertIn("as many as its screenshots: expected 2, seen 1", str(failed.exception))


class WithoutPillow(unittest.TestCase):
    def test_a_picture_command_stops_at_once_naming_the_module_and_the_interpreter(self):
        # -S leaves out the site folders, where Debian's Pillow lives.
        with tempfile.TemporaryDirectory(prefix="lintrove-pictures-") as scratch:
            out, shots = os.path.join(scratch, "out"), os.path.join(scratch, "shots")
            run = subprocess.run([sys.executable, "-S", os.path.join(ROOT, "docs", "make", "alpha_guide.py"),
                                  "--build", scratch, "--exe", "x.exe", "--probe", "p.exe", "--bench", "b.exe",
                                  "--out", out, "--shots", shots],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                 timeout=60)
            self.assertEqual(run.returncode, 1, run.stderr)
            self.assertIn("the Python module PIL (Pillow, Debian's python3-pil) is missing from %s" % sys.executable,
                          run.stderr)
            self.assertNotIn("Traceback", run.stderr)
            self.assertEqual(sorted(os.listdir(scratch)), [], "the command did work before it stopped")


if __name__ == "__main__":
    unittest.main(verbosity=2)
