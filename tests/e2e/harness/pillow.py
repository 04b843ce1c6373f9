"""Pillow, which the harness reads screenshots and writes pictures with, and
the one place that imports it. An interpreter without it stops here, as the
harness is imported and before any work, naming the module and itself."""

import os
import sys

try:
    from PIL import Image
except ImportError as missing:
    sys.exit("%s: the Python module PIL (Pillow, Debian's python3-pil) is missing from %s (%s); install "
             "python3-pil (tools/install-deps.sh test) and run it with Debian's /usr/bin/python3"
             % (os.path.basename(sys.argv[0]) or "python3", sys.executable, missing))

# Nearest neighbour: an enlargement by a whole factor repeats each pixel.
NEAREST = Image.Resampling.NEAREST
