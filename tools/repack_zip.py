#!/usr/bin/python3
"""Rewrites a zip archive in place so that its bytes depend only on the names
and contents of its files and on one time stamp: entries in name order, each
folder before what it holds, every entry dated EPOCH (UTC), files 0644 and
programs (.exe) 0755, folders 0755, no owner, no extra fields, no comment.

Usage: repack_zip.py --epoch SECONDS ARCHIVE.zip
"""
import argparse
import os
import sys
import time
import zipfile

UNIX = 3  # "made by" system: the permissions below are Unix modes
FILE_MODE = 0o100644
PROGRAM_MODE = 0o100755
FOLDER_MODE = 0o040755
MSDOS_DIRECTORY = 0x10
# A zip entry's date is an MS-DOS date: no earlier than 1980, even seconds.
EARLIEST = (1980, 1, 1, 0, 0, 0)


def dos_time(epoch):
    stamp = tuple(time.gmtime(epoch)[:6])
    return max(stamp, EARLIEST)


def folders_of(names):
    """Every folder that the names lie in, as 'a/' and 'a/b/'."""
    folders = set()
    for name in names:
        parts = name.rstrip("/").split("/")[:-1]
        for i in range(1, len(parts) + 1):
            folders.add("/".join(parts[:i]) + "/")
    return folders


def entry(name, date_time):
    info = zipfile.ZipInfo(name, date_time)
    info.create_system = UNIX
    if name.endswith("/"):
        info.external_attr = (FOLDER_MODE << 16) | MSDOS_DIRECTORY
        info.compress_type = zipfile.ZIP_STORED
    else:
        mode = PROGRAM_MODE if name.lower().endswith(".exe") else FILE_MODE
        info.external_attr = mode << 16
        info.compress_type = zipfile.ZIP_DEFLATED
    return info


def repack(path, epoch):
    with zipfile.ZipFile(path) as source:
        files = {i.filename: source.read(i) for i in source.infolist() if not i.is_dir()}
        folders = {i.filename for i in source.infolist() if i.is_dir()}
    folders |= folders_of(files)
    date_time = dos_time(epoch)
    partial = path + ".repacking"
    try:
        with zipfile.ZipFile(partial, "w") as target:
            for name in sorted(folders | set(files)):
                data = files.get(name, b"")
                target.writestr(entry(name, date_time), data, compresslevel=9)
        os.replace(partial, path)
    finally:
        if os.path.exists(partial):
            os.remove(partial)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--epoch", type=int, required=True, help="time stamp of every entry, in seconds since 1970 (UTC)")
    parser.add_argument("archive")
    args = parser.parse_args(argv)
    try:
        repack(args.archive, args.epoch)
    except (OSError, zipfile.BadZipFile) as error:
        print("repack_zip: %s: %s" % (args.archive, error), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
