"""The release archive as a Windows user gets it: unpacked into a fresh folder
outside the build tree, its program started from that folder and used with
real input."""

import os
import struct
import subprocess
import tempfile
import zipfile

from harness import (BLACK, CONFIG, PCT50, LintroveTest, Canvas, Program, click, key, polyline_points, swatch_point,
                     wait_until)
import oracle
from oracle import swatch_word

# What the one folder of the archive holds, and nothing more.
CONTENTS = {"GdipLintrove.exe", "Cursors/Pencil.cur", "Cursors/ColorPicker.cur", "ReadMe.txt", "LICENSE.txt"}
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# The archive's name ends in the kind of Windows it is for; the program in it
# must be of that kind: (machine, optional header magic) of its PE header.
PE_KINDS = {
    "win32": (0x014C, 0x10B),  # x86, PE32
    "win64": (0x8664, 0x20B),  # x86-64, PE32+
}


def pe_kind(image):
    """(machine, optional header magic) of a PE file's first bytes, or None."""
    if image[:2] != b"MZ":
        return None
    nt = struct.unpack_from("<I", image, 0x3C)[0]
    if image[nt:nt + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<H", image, nt + 4)[0], struct.unpack_from("<H", image, nt + 24)[0]


class ReleaseArchive(LintroveTest):
    def setUp(self):
        # The program comes from the archive, started below.
        archive = CONFIG["archive"]
        self.assertTrue(archive and os.path.isfile(archive), "no release archive at %r" % archive)
        self.archive = archive
        self.folder_name = os.path.basename(archive)[:-len(".zip")]

    def unpack(self):
        """Unpacks the archive with unzip into a fresh folder outside the build tree; returns the folder."""
        where = tempfile.TemporaryDirectory(prefix="lintrove-archive-")
        self.addCleanup(where.cleanup)
        build = os.path.realpath(CONFIG["build"])
        self.assertFalse(os.path.realpath(where.name).startswith(build + os.sep), "unpacked inside the build tree")
        subprocess.run(["unzip", "-q", self.archive, "-d", where.name], check=True)
        return os.path.join(where.name, self.folder_name)

    def test_holds_one_folder_with_the_program_of_its_kind_its_cursors_a_text_and_the_licence(self):
        with zipfile.ZipFile(self.archive) as z:
            files = [n for n in z.namelist() if not n.endswith("/")]
            self.assertEqual({n.split("/", 1)[0] for n in files}, {self.folder_name}, files)
            self.assertEqual({n.split("/", 1)[1] for n in files}, CONTENTS)
            program = z.read(self.folder_name + "/GdipLintrove.exe")
            text = z.read(self.folder_name + "/ReadMe.txt")
            licence = z.read(self.folder_name + "/LICENSE.txt")
        system = self.folder_name.rsplit("-", 1)[1]
        self.assertIn(system, PE_KINDS)
        self.assertEqual(pe_kind(program), PE_KINDS[system])
        self.assertGreater(text.count(b"\r\n"), 5)
        self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), "the text has bare LF line ends")
        with open(os.path.join(ROOT, "LICENSE"), "rb") as f:
            self.assertEqual(licence, f.read().replace(b"\n", b"\r\n"), "LICENSE.txt is not the checkout's LICENSE")

    def test_unpacked_program_draws_picks_and_exits_0(self):
        folder = self.unpack()
        self.program = Program(self.probe, workdir=folder, exe=os.path.join(folder, "GdipLintrove.exe"))
        self.addCleanup(self.program.stop)
        self.program.start()
        self.canvas = Canvas(self.probe)

        points = [(40, 60), (160, 60), (220, 140)]
        self.draw(points, wait_visible=True)
        samples = polyline_points(points)
        self.screen_until(lambda s: all(s.near(*self.canvas.shown_at(*p), BLACK) for p in samples),
                          "stroke", "a black stroke")

        self.press_button(PCT50)
        half = oracle.PRESET_BY_ID[PCT50]
        self.wait_state(self.probe.slot, oracle.with_alpha(0, half.alpha), "colour slot after 50%")
        column, row = 5, 3
        click(*swatch_point(self.probe, column, row))
        self.wait_state(self.probe.slot, oracle.picked_colour(swatch_word(column, row), half.position),
                        "colour slot after the pick")

        self.focus_dialog()
        key("alt+F4")
        self.assertEqual(self.program.wait_exit(), 0)
        wait_until(lambda: not self.probe.exists(), what="the dialog to go")
