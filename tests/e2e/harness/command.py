"""The command line that every e2e command shares (run_e2e.py, sessions.py,
docs/make/alpha_guide.py, docs/make/readme_screenshot.py): where the tree, the
program, the probe and the screenshots are, and Wine's loader; each command
adds options of its own to the parser and hands the parsed arguments back to
configure_from."""

import argparse

from .config import configure


def parser(doc, shots="where every screenshot a check looks at is kept"):
    """An argument parser described by doc (a command's docstring), with the
    shared options; shots says what the command keeps in --shots."""
    p = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", required=True, help="the cross build tree, with its Wine session started")
    p.add_argument("--exe", required=True, help="GdipLintrove.exe of the tree")
    p.add_argument("--probe", required=True, help="lintrove_probe.exe of the tree")
    p.add_argument("--shots", required=True, help=shots)
    p.add_argument("--loader", default="wine",
                   help="Wine's loader for the tree's programs: wine (PE32, the default) or wine64 (PE32+)")
    return p


def configure_from(args, **settings):
    """Sets the harness's CONFIG from the shared options, and from the further
    settings given (a command's own: archive, or shots made anew)."""
    shared = dict(build=args.build, exe=args.exe, probe=args.probe, shots=args.shots, loader=args.loader)
    shared.update(settings)
    configure(**shared)
