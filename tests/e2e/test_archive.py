"""The release archive as a Windows user gets it: unpacked into a fresh folder
outside the build tree, its program started from that folder and used with
real input."""

import os
import struct
import subprocess
import tempfile
import zipfile

from harness import BLACK, CONFIG, PCT50, LintroveTest, expect, polyline_points, shows, xinput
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
    start_program = False  # the program comes from the archive, started below

    def setUp(self):
        archive = CONFIG["archive"]
        expect(bool(archive) and os.path.isfile(archive), True, "a release archive at %r" % archive, kind="harness")
        self.archive = archive
        self.folder_name = os.path.basename(archive)[:-len(".zip")]

    def unpack(self):
        """Unpacks the archive with unzip into a fresh folder outside the build tree; returns the folder."""
        where = tempfile.TemporaryDirectory(prefix="lintrove-archive-")
        self.addCleanup(where.cleanup)
        build = os.path.realpath(CONFIG["build"])
        expect(os.path.realpath(where.name).startswith(build + os.sep), False,
               "the unpacked folder %s inside the build tree %s" % (where.name, build), kind="harness")
        subprocess.run(["unzip", "-q", self.archive, "-d", where.name], check=True, timeout=120)
        return os.path.join(where.name, self.folder_name)

    def test_holds_one_folder_with_the_program_of_its_kind_its_cursors_a_text_and_the_licence(self):
        with zipfile.ZipFile(self.archive) as z:
            files = [n for n in z.namelist() if not n.endswith("/")]
            expect({n.split("/", 1)[0] for n in files}, {self.folder_name}, "the archive's top folders",
                   at=self.archive)
            expect({n.split("/", 1)[1] for n in files}, CONTENTS, "the files in the archive's folder", at=self.archive)
            program = z.read(self.folder_name + "/GdipLintrove.exe")
            text = z.read(self.folder_name + "/ReadMe.txt")
            licence = z.read(self.folder_name + "/LICENSE.txt")
        system = self.folder_name.rsplit("-", 1)[1]
        expect(system in PE_KINDS, True, "a kind of Windows (%s) at the end of the archive's name" % system)
        expect(pe_kind(program), PE_KINDS[system], "the PE machine and optional header magic of GdipLintrove.exe")
        expect(text.count(b"\r\n") > 5, True, "more than 5 CR LF line ends in ReadMe.txt")
        expect(text.count(b"\n"), text.count(b"\r\n"), "ReadMe.txt's line ends all CR LF (LF count)")
        with open(os.path.join(ROOT, "LICENSE"), "rb") as f:
            expect(licence, f.read().replace(b"\n", b"\r\n"), "LICENSE.txt: the checkout's LICENSE with CR LF")

    def test_unpacked_program_draws_picks_and_exits_0(self):
        folder = self.unpack()
        s = self.start_session(workdir=folder, exe=os.path.join(folder, "GdipLintrove.exe"))

        points = [(40, 60), (160, 60), (220, 140)]
        s.draw(points, shown=True)
        s.expect_screen(shows([s.canvas.shown_at(*p) for p in polyline_points(points)], BLACK), "a black stroke",
                        "stroke")

        s.press_button(PCT50)
        half = oracle.PRESET_BY_ID[PCT50]
        s.expect_soon(self.probe.slot, oracle.with_alpha(0, half.alpha), "the colour slot after 50%")
        column, row = 5, 3
        s.click(*s.swatch_point(column, row))
        s.expect_soon(self.probe.slot, oracle.picked_colour(swatch_word(column, row), half.position),
                      "the colour slot after the pick of (5, 3)")

        s.focus_dialog()
        xinput.key("alt+F4")  # it ends the program: nothing is left to settle
        s.expect(s.program.wait_exit(), 0, "the exit code after Alt+F4")
        s.wait_until(lambda: not self.probe.exists(), "the dialog to go")
