#!/usr/bin/python3
"""Shows that a release build can be made again bit for bit: configures a
scratch tree from the same checkout at another path, builds there only what the
archive holds, under another umask and time zone and minutes after the first,
makes its archive, and compares GdipLintrove.exe and the zip byte for byte
with the build tree's. Then checks that every entry of the archive is dated
SOURCE_DATE_EPOCH (the last commit's time when that is not set), and that
another SOURCE_DATE_EPOCH changes those dates and nothing else.

  reproducible.py --source DIR --toolchain FILE --build-type TYPE
                  --exe EXE --archive ZIP [--cmake CMAKE] [--cpack CPACK]
"""

import argparse
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile

ANOTHER_EPOCH_SHIFT = 8 * 86400 + 2  # a week and a day later, an even number of seconds
SCRATCH_UMASK = 0o027
SCRATCH_TZ = "Asia/Kathmandu"  # UTC+05:45: any local-time date would show


class Failure(Exception):
    pass


def run(command, log, env=None, cwd=None):
    with open(log, "ab") as out:
        out.write(("$ %s\n" % " ".join(command)).encode())
        out.flush()
        status = subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, env=env, cwd=cwd).returncode
    if status != 0:
        with open(log, errors="replace") as f:
            tail = f.read()[-4000:]
        raise Failure("%s exited with %d; its output:\n%s" % (command[0], status, tail))


def commit_time(source):
    result = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"], capture_output=True, text=True)
    if result.returncode != 0 or not result.stdout.strip().isdigit():
        raise Failure("cannot read the last commit's time in %s: %s" % (source, result.stderr.strip()))
    return int(result.stdout)


def dos_date(epoch):
    """The date a zip entry can hold for the epoch: UTC, seconds rounded down to even."""
    t = time.gmtime(epoch)
    return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec // 2 * 2)


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def describe_bytes(what, expected, got):
    at = first_difference(expected, got)
    differing = sum(1 for x, y in zip(expected, got) if x != y)
    return ("%s differs: %d bytes against %d, %d differing bytes, the first at offset 0x%X "
            "(expected %s, got %s)" % (what, len(expected), len(got), differing, at,
                                       expected[at:at + 8].hex(), got[at:at + 8].hex()))


def entries(path):
    with zipfile.ZipFile(path) as z:
        return [(i.filename, i.date_time, i.external_attr, i.create_system, i.CRC, i.file_size)
                for i in z.infolist()]


def describe_zips(expected_path, got_path):
    expected, got = entries(expected_path), entries(got_path)
    lines = []
    if [e[0] for e in expected] != [g[0] for g in got]:
        lines.append("entry order expected %s, got %s" % ([e[0] for e in expected], [g[0] for g in got]))
    for e, g in zip(expected, got):
        if e != g:
            lines.append("%s: expected (date, attributes, system, crc, size) %s, got %s" % (e[0], e[1:], g[1:]))
    return "\n  ".join(lines) or "(entries alike; the difference lies in the zip's own records)"


def check_dates(path, epoch, what):
    want = dos_date(epoch)
    wrong = [(name, date) for name, date, *_ in entries(path) if date != want]
    if wrong:
        raise Failure("%s: every entry should be dated %s (epoch %d), got %s" % (what, want, epoch, wrong))


def reproduce(args, scratch):
    log = os.path.join(scratch, "reproduce.log")
    tree = os.path.join(scratch, "a", "scratch-tree")  # another path, of another length
    first_epoch = int(os.environ["SOURCE_DATE_EPOCH"]) if "SOURCE_DATE_EPOCH" in os.environ \
        else commit_time(args.source)
    check_dates(args.archive, first_epoch, "the build tree's archive")

    env = dict(os.environ, TZ=SCRATCH_TZ)
    old_umask = os.umask(SCRATCH_UMASK)
    try:
        run([args.cmake, "-S", args.source, "-B", tree, "-DCMAKE_BUILD_TYPE=" + args.build_type,
             "--toolchain", args.toolchain], log, env)
        run([args.cmake, "--build", tree, "-j", str(os.cpu_count() or 2), "--target", "GdipLintrove", "cursors"],
            log, env)
        run([args.cpack, "--config", "CPackConfig.cmake"], log, env, cwd=tree)
    finally:
        os.umask(old_umask)

    name = os.path.basename(args.archive)
    again = os.path.join(tree, "packages", name)
    with open(args.exe, "rb") as f:
        exe = f.read()
    with open(os.path.join(tree, os.path.basename(args.exe)), "rb") as f:
        exe_again = f.read()
    if exe != exe_again:
        raise Failure(describe_bytes("GdipLintrove.exe built again at %s" % tree, exe, exe_again))
    with open(args.archive, "rb") as f:
        archive = f.read()
    with open(again, "rb") as f:
        archive_again = f.read()
    if archive != archive_again:
        raise Failure(describe_bytes("%s made again at %s" % (name, tree), archive, archive_again)
                      + "\n  " + describe_zips(args.archive, again))

    # The dates come from SOURCE_DATE_EPOCH and nothing else does.
    later = first_epoch + ANOTHER_EPOCH_SHIFT
    run([args.cpack, "--config", "CPackConfig.cmake"], log, dict(env, SOURCE_DATE_EPOCH=str(later)), cwd=tree)
    check_dates(again, later, "the archive made with SOURCE_DATE_EPOCH=%d" % later)
    undated = [e[:1] + e[2:] for e in entries(args.archive)]
    undated_later = [e[:1] + e[2:] for e in entries(again)]
    if undated != undated_later:
        raise Failure("another SOURCE_DATE_EPOCH changed more than the dates: expected %s, got %s"
                      % (undated, undated_later))
    print("%s and GdipLintrove.exe made again at %s: the same bytes (SHA-256 of the archive: %s)"
          % (name, tree, hashlib.sha256(archive).hexdigest()))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--toolchain", required=True)
    parser.add_argument("--build-type", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--archive", required=True)
    parser.add_argument("--cmake", default=shutil.which("cmake"))
    parser.add_argument("--cpack", default=shutil.which("cpack"))
    args = parser.parse_args(argv)
    # ctest ends a test that runs too long with SIGTERM: the scratch tree goes too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    scratch = tempfile.mkdtemp(prefix="lintrove-reproduce-")
    try:
        reproduce(args, scratch)
    except Failure as failure:
        print("not reproducible: %s" % failure, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
