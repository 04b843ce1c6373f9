"""The pictures in the docs, written from screenshots with Pillow and exact:
a PNG with a palette of the picture's own colours when it has at most 256, a
GIF animation whose every frame has the palette of its own colours (a frame
with more than 256 fails: it would be quantised). Each picture written is read
back by ImageMagick, a reader that is not the writer, and must show its
screenshots pixel for pixel."""

import os
import subprocess
import tempfile

from .judge import Failure
from .pillow import Image
from .screen import Shot, imagemagick

TOOL_TIMEOUT = 300  # seconds for one convert or gifsicle


def colour_count(image):
    return len(image.getcolors(image.width * image.height))


def paletted(image):
    """An RGB image as a "P" image whose palette is exactly its own colours,
    the commonest first; None when it has more than 256."""
    counted = image.getcolors(256)
    if counted is None:
        return None
    colours = [rgb for _, rgb in sorted(counted, key=lambda c: (-c[0], c[1]))]
    index = {bytes(rgb): i for i, rgb in enumerate(colours)}
    data = image.tobytes()
    result = Image.frombytes("P", image.size, bytes(index[data[i:i + 3]] for i in range(0, len(data), 3)))
    result.putpalette(b"".join(bytes(rgb) for rgb in colours))
    return result


def write_png(path, image):
    """Writes an RGB image as a PNG, with a palette of its own colours when it
    has at most 256, and checks it."""
    exact = paletted(image)
    (image if exact is None else exact).save(path, "PNG", optimize=True)
    check_shows(path, [image])
    return path


def write_gif(path, frames):
    """Writes an endless animation of frames [(RGB image, hundredths of a
    second)] and checks it. Each frame is drawn over the one before (disposal
    1), which Pillow's crop of a frame to what changed needs; Pillow's own
    palette optimisation is off, and gifsicle's -O3 makes the file smaller."""
    name = os.path.basename(path)
    exact = []
    for i, (image, _) in enumerate(frames):
        frame = paletted(image)
        if frame is None:
            raise Failure("frame %d of %s has %d colours, more than a GIF frame holds" % (i, name, colour_count(image)))
        exact.append(frame)
    exact[0].save(path, "GIF", save_all=True, append_images=exact[1:], duration=[10 * delay for _, delay in frames],
                  loop=0, disposal=1, optimize=False, interlace=False)
    run_tool(["gifsicle", "-O3", "--batch", path])
    check_shows(path, [image for image, _ in frames])
    return path


def check_shows(path, images):
    """Fails unless ImageMagick's convert -coalesce shows the picture at path
    as the images, frame for frame and pixel for pixel."""
    name = os.path.basename(path)
    with tempfile.TemporaryDirectory(prefix="lintrove-shown-") as work:
        run_tool([imagemagick("convert"), path, "-coalesce", "-depth", "8", os.path.join(work, "%03d.ppm")])
        shown = sorted(os.listdir(work))
        if len(shown) != len(images):
            raise Failure("the frames of %s as ImageMagick shows them: as many as its screenshots" % name,
                          len(images), len(shown))
        for i, (file, image) in enumerate(zip(shown, images)):
            with open(os.path.join(work, file), "rb") as f:
                seen = Shot.read(f.read())
            what = "frame %d of %s as ImageMagick shows it: its screenshot" % (i, name)
            if (seen.width, seen.height) != image.size:
                raise Failure(what + "'s size", image.size, (seen.width, seen.height))
            wanted, shown = image.tobytes(), seen.image().tobytes()
            if shown != wanted:
                first = next(j for j in range(0, len(wanted), 3) if shown[j:j + 3] != wanted[j:j + 3]) // 3
                at = (first % image.width, first // image.width)
                raise Failure(what, tuple(wanted[3 * first:3 * first + 3]), seen.pixel(*at), at="pixel %s" % (at,))


def run_tool(command):
    try:
        run = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             timeout=TOOL_TIMEOUT)
    except FileNotFoundError:
        raise Failure("no %s on PATH (it is in the test set: tools/install-deps.sh test)" % command[0], kind="harness")
    except subprocess.TimeoutExpired:
        raise Failure("%s did not finish within %g s" % (" ".join(command), TOOL_TIMEOUT), kind="harness")
    if run.returncode != 0:
        raise Failure("%s failed with exit code %d: %s" % (" ".join(command), run.returncode,
                                                           run.stderr.decode("utf-8", "replace").strip()),
                      kind="harness")
