#!/usr/bin/python3
"""The project's commands as a user runs them.

  test_commands.py --build BUILD [TEST...]

Every command the README names answers -h/--help and rejects a wrong word,
before it installs or builds anything, also from a relative path under CDPATH
and in a Turkish locale; every wrapper that other programs call answers --help
and refuses the words it cannot use, with a message and exit 2, making nothing
where it runs. Every shell script passes shellcheck, and the scripts share the
one library as it says. A Python script run by hand under an interpreter that
lacks a module stops at once, naming both. tools/run.sh, on the build folder
BUILD (its win32 and win64 trees built): a display that cannot be opened fails
with its message; a program on a display shows painted when the run says it is
open, and it and a stroke drawn on it survive runs without a display in the
same folder; a display that goes away is named; two runs without a display at
once both finish, each with its screenshot; an interrupted run ends what it
started; a run without a display works in a user's environment (a Turkish
locale, CDPATH, umask 077, HOME unset, TMPDIR with a space, a python3 first on
the PATH that fails), and in the C locale with a build folder whose path has
spaces and letters outside ASCII; a tool that fails is named.
"""

import argparse
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from harness import Shot, focus_dialog_window  # noqa: E402
from harness.pillow import Image  # noqa: E402
BUILD = None  # set by main()

# Bounds that only keep a broken run from hanging the suite; nothing is timed.
RUN_TIMEOUT = 900
WINDOW_TIMEOUT = 600


def turkish_locale(folder):
    """An environment in the Turkish locale, made with localedef from Debian's
    locales into a LOCPATH of folder: there the ranges [A-Z] and [a-z] of
    grep, sed and bash's =~ take no I, and awk's tolower leaves it as it is."""
    os.makedirs(folder, exist_ok=True)
    made = subprocess.run(["localedef", "-i", "tr_TR", "-f", "UTF-8", os.path.join(folder, "tr_TR.UTF-8")],
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=120)
    if not os.path.isdir(os.path.join(folder, "tr_TR.UTF-8")):
        raise AssertionError("localedef made no Turkish locale (exit %d): %s" % (made.returncode, made.stdout))
    env = {"LOCPATH": folder, "LC_ALL": "tr_TR.UTF-8"}
    # The fault the locale is for, shown: without it the case tests nothing.
    check = subprocess.run(["sed", "-n", "s/^[A-Z]$/taken/p"], input="I\n", env=dict(os.environ, **env),
                           stdout=subprocess.PIPE, text=True, timeout=30)
    if check.stdout.strip() == "taken":
        raise AssertionError("in the Turkish locale made here, sed's [A-Z] takes I: it shows no fault of ranges")
    return env


def cdpath_folder(folder):
    """A folder for CDPATH that holds a tools/, docs/, tests/, bench/ and .ci/
    of its own, as a user's projects folder may: a command that cds into
    "tools" through it lands there, and bash prints where it went."""
    for name in ("tools/lib", "docs/make", "tests/e2e", "tests/fuzz", "tests/win32", "bench", ".ci", "cmake"):
        os.makedirs(os.path.join(folder, name), exist_ok=True)
    return folder


def tracked_files():
    """The checkout's files that git tracks, else (no git) every file outside
    the build folders and .git."""
    try:
        listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=60, check=True).stdout.decode()
        return sorted(f for f in listed.split("\0") if f and os.path.isfile(os.path.join(ROOT, f)))
    except (OSError, subprocess.CalledProcessError):
        found = []
        for top, dirs, files in os.walk(ROOT):
            dirs[:] = [d for d in dirs if d != ".git" and not (top == ROOT and d.startswith("build"))]
            found += [os.path.relpath(os.path.join(top, f), ROOT) for f in files]
        return sorted(found)


def first_line(path):
    with open(os.path.join(ROOT, path), "rb") as f:
        return f.readline(200).decode("utf-8", "replace").rstrip("\n")


def shell_scripts():
    """Every shell script of the checkout: *.sh, .ci/run, and any file whose
    first line names sh or bash."""
    return [f for f in tracked_files()
            if f.endswith(".sh") or f == ".ci/run" or re.match(r"#!\S*(/env )?\S*\b(ba)?sh\b", first_line(f))]


# --------------------------------------------------------------------------
# Help and argument checks.

# Each command the README names, and a wrong word it must refuse besides an
# unknown option: an argument too many.
COMMANDS = [
    ("tools/run.sh", ["--64", "extra"]),
    ("tools/test.sh", ["extra"]),
    ("tools/package.sh", ["extra"]),
    ("bench/run.sh", ["extra"]),
    ("docs/make/alpha-guide.sh", ["some-dir", "extra"]),
    ("docs/make/readme-screenshot.sh", ["picture.png", "extra"]),
    ("tests/e2e/random-sessions.sh", ["--64", "extra"]),
    ("tools/fresh-debian.sh", ["bookworm", "trixie"]),
    ("tools/fresh-chroot.sh", ["/some/root", "extra"]),
    ("tools/install-deps.sh", ["no-such-set"]),
    (".ci/run", ["extra"]),
]

# Stand-ins for what installing, building and running would call: each leaves
# a mark, so that a command that goes on to work is seen.
WORK_TOOLS = ["apt-get", "sudo", "dpkg", "dpkg-query", "cmake", "ctest", "make", "wine", "wine64", "Xvfb",
              "debootstrap", "unshare", "tar", "git", "wineboot", "wineserver", "flock", "llvm-rc",
              "i686-w64-mingw32-gcc", "i686-w64-mingw32-windres"]

# The wrappers that other programs call with words of their own (CMake's
# emulator and resource compiler, the scripts ctest and the commands call), the
# words each must refuse, and what its message must say. In the words, TREE is
# a configured build tree (a folder with a CMakeCache.txt and a
# CTestTestfile.cmake), PLAIN a folder that
# is none, RUN tools/wine-run.sh, PROGRAM a program that does nothing. Each runs
# in an empty folder of its own, which must stay empty.
PYTHON = sys.executable
WRAPPERS = [
    (["tools/wine-run.sh"], [
        ([], "expected BUILD_DIR and PROGRAM"),
        (["--no-such-option", "TREE", "x.exe"], "unknown option: --no-such-option"),
        (["WORD", "x.exe"], "'WORD' is not a configured build tree"),
        (["--help/wine", "x.exe"], "unknown option: --help/wine"),
        (["PLAIN", "x.exe"], "is not a configured build tree"),
        (["--loader=", "TREE", "x.exe"], "names no loader"),
        (["TREE"], "expected BUILD_DIR and PROGRAM"),
    ]),
    ([PYTHON, "tools/lib/wine_wait.py"], [
        ([], "expected LOADER and PROGRAM"),
        (["PROGRAM"], "expected LOADER and PROGRAM"),
        (["--no-such-option", "PROGRAM", "x.exe"], "unknown option: --no-such-option"),
    ]),
    (["tools/wine-session.sh"], [
        ([], "expected start, stop or wait"),
        (["begin", "TREE"], "expected start, stop or wait, not 'begin'"),
        (["start"], "expected start|stop|wait BUILD_DIR"),
        (["start", "TREE", "extra"], "expected start|stop|wait BUILD_DIR"),
        (["start", "WORD"], "'WORD' is neither a build tree"),
        (["stop", "PLAIN"], "is neither a build tree"),
    ]),
    (["tools/wine-prefix.sh"], [
        ([], "expected PREFIX and LOG"),
        (["--no-such-option"], "unknown option: --no-such-option"),
        (["WORD", "LOG"], "absolute paths, not 'WORD' and 'LOG'"),
        (["PLAIN/prefix"], "expected PREFIX and LOG"),
        (["PLAIN/prefix", "PLAIN/log", "extra"], "DPI is 96, 120, 144 or 192, not 'extra'"),
        (["PLAIN/prefix", "PLAIN/log", "96", "extra"], "expected PREFIX and LOG"),
    ]),
    (["tests/win32/unmanaged_windows.sh"], [
        ([], "expected WINE_RUN, BUILD_DIR and at least one EXE_NAME"),
        (["RUN", "TREE"], "at least one EXE_NAME"),
        (["RUN", "WORD", "win32_tests.exe"], "'WORD' is not a configured build tree"),
        (["PLAIN", "TREE", "win32_tests.exe"], "is not a program"),
        (["RUN", "TREE", "win32_tests"], "'win32_tests' is not an executable's file name"),
    ]),
    (["tests/fuzz/run-fuzzer.sh"], [
        ([], "expected FUZZER, SEEDS, SCRATCH and SECONDS"),
        (["PROGRAM", "PLAIN", "WORD", "5"], "does not lie in a build tree's test folder"),
        (["PROGRAM", "PLAIN", "PLAIN", "5"], "does not lie in a build tree's test folder"),
        (["PROGRAM", "WORD", "TREE/scratch", "5"], "SEEDS 'WORD' is not a folder"),
        (["PROGRAM", "PLAIN", "TREE/scratch", "five"], "SECONDS takes whole seconds, not 'five'"),
    ]),
    (["cmake/llvm-rc-windres"], [
        ([], "expected SOURCE.rc and OBJECT, got 0"),
        (["--no-such-option", "a.rc", "a.o"], "unknown option: --no-such-option"),
        (["-O", "elf", "a.rc", "a.o"], "only coff is made"),
        (["WORD.rc", "WORD.o"], "no such resource script: WORD.rc"),
        (["PLAIN/a.rc", "WORD/a.o"], "the folder of WORD/a.o does not exist"),
    ]),
    ([PYTHON, "tools/make_cursors.py"], [
        ([], "the following arguments are required"),
        (["PLAIN", "WORD"], "holds no Pencil.txt or ColorPicker.txt"),
    ]),
    ([PYTHON, "bench/report.py"], [
        ([], "the following arguments are required"),
        (["WORD.json", "win32=WORD.tsv"], "no such file: WORD.json"),
    ]),
]


class HelpAndArguments(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="lintrove-help-")
        cls.shims = os.path.join(cls.scratch.name, "bin")
        cls.marks = os.path.join(cls.scratch.name, "marks")
        os.makedirs(cls.shims)
        for tool in WORK_TOOLS:
            path = os.path.join(cls.shims, tool)
            with open(path, "w") as f:
                f.write("#!/bin/sh\necho \"%s $*\" >>'%s'\nexit 1\n" % (tool, cls.marks))
            os.chmod(path, 0o755)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def run_command(self, command, words):
        build = os.path.join(self.scratch.name, "build-never-made")
        env = dict(os.environ, PATH=self.shims + os.pathsep + os.environ["PATH"], LINTROVE_BUILD=build)
        run = subprocess.run([os.path.join(ROOT, command)] + words, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
        worked = open(self.marks).read() if os.path.exists(self.marks) else ""
        if os.path.exists(self.marks):
            os.remove(self.marks)
        self.assertEqual(worked, "", "%s %s went on to work: it called %s" % (command, " ".join(words), worked))
        self.assertFalse(os.path.exists(build), "%s %s made the build folder" % (command, " ".join(words)))
        return run

    def test_help_and_wrong_words(self):
        for command, extra in COMMANDS:
            for words in (["--help"], ["-h"]):
                with self.subTest(command=command, words=words):
                    run = self.run_command(command, words)
                    self.assertEqual((run.returncode, run.stderr), (0, ""), "%s %s" % (command, words))
                    self.assertTrue(run.stdout.lower().startswith("usage: " + command.lower()),
                                    "%s %s: expected the usage first, got %r" % (command, words, run.stdout[:200]))
                    self.assertIn("LINTROVE_BUILD", run.stdout, "%s: the help names no environment variable" % command)
            usage_line = self.run_command(command, ["--help"]).stdout.splitlines()[0]
            for words in (["--no-such-option"], extra):
                with self.subTest(command=command, words=words):
                    run = self.run_command(command, words)
                    self.assertEqual((run.returncode, run.stdout), (2, ""),
                                     "%s %s: stderr %r" % (command, words, run.stderr))
                    self.assertIn(usage_line, run.stderr, "%s %s: expected the usage on stderr" % (command, words))


    def test_help_from_a_relative_path_under_cdpath_and_in_a_turkish_locale(self):
        # As a user types them in the checkout: a relative path, whose folder a cd looks up in CDPATH.
        env = dict(os.environ, PATH=self.shims + os.pathsep + os.environ["PATH"],
                   LINTROVE_BUILD=os.path.join(self.scratch.name, "build-never-made"),
                   CDPATH=cdpath_folder(os.path.join(self.scratch.name, "cdpath")),
                   **turkish_locale(os.path.join(self.scratch.name, "locales")))
        for command, _ in COMMANDS:
            with self.subTest(command=command):
                run = subprocess.run([command, "--help"], cwd=ROOT, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
                self.assertEqual((run.returncode, run.stderr), (0, ""), command)
                self.assertTrue(run.stdout.lower().startswith("usage: " + command.lower()),
                                "%s: expected the usage first, got %r" % (command, run.stdout[:200]))
        self.assertFalse(os.path.exists(self.marks), "a command went on to work: %s"
                         % (open(self.marks).read() if os.path.exists(self.marks) else ""))

    def test_wrappers_say_what_they_are_and_refuse_words_they_cannot_use(self):
        fixtures = os.path.join(self.scratch.name, "fixtures")
        tree, plain = os.path.join(fixtures, "tree"), os.path.join(fixtures, "plain")
        os.makedirs(tree)
        os.makedirs(plain)
        for made in ("CMakeCache.txt", "CTestTestfile.cmake"):
            open(os.path.join(tree, made), "w").close()
        open(os.path.join(plain, "a.rc"), "w").close()
        names = {"TREE": tree, "PLAIN": plain, "RUN": os.path.join(ROOT, "tools", "wine-run.sh"),
                 "PROGRAM": "/bin/true"}

        def word(w):
            for name, path in names.items():
                if w == name or w.startswith(name + "/"):
                    return path + w[len(name):]
            return w

        for wrapper, refusals in WRAPPERS:
            command = wrapper[:-1] + [os.path.join(ROOT, wrapper[-1])]
            name = os.path.basename(wrapper[-1])
            with self.subTest(wrapper=name, words=["--help"]):
                run = self.run_wrapper(command, ["--help"])
                self.assertEqual((run.returncode, run.stderr), (0, ""))
                self.assertTrue(run.stdout.startswith("usage: ") and name in run.stdout.splitlines()[0],
                                "%s --help: expected its usage first, got %r" % (name, run.stdout[:200]))
            for words, message in refusals:
                words = [word(w) for w in words]
                with self.subTest(wrapper=name, words=words):
                    run = self.run_wrapper(command, words)
                    self.assertEqual((run.returncode, run.stdout), (2, ""), "stderr %r" % run.stderr)
                    self.assertIn(message, run.stderr)
                    self.assertIn("usage: ", run.stderr, "expected the usage after the message")
            self.assertEqual(sorted(os.listdir(plain)), ["a.rc"], "%s made something in a folder it was given" % name)
            self.assertEqual(sorted(os.listdir(tree)), ["CMakeCache.txt", "CTestTestfile.cmake"],
                             "%s made something in the tree" % name)

    def run_wrapper(self, command, words):
        """Runs a wrapper in an empty folder of its own, with the work tools stood in for; fails when it made
        anything there or called one of them."""
        where = tempfile.mkdtemp(dir=self.scratch.name, prefix="cwd-")
        env = dict(os.environ, PATH=self.shims + os.pathsep + os.environ["PATH"])
        run = subprocess.run(command + words, cwd=where, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
        worked = open(self.marks).read() if os.path.exists(self.marks) else ""
        if os.path.exists(self.marks):
            os.remove(self.marks)
        self.assertEqual(worked, "", "%s %s went on to work: it called %s" % (command[-1], " ".join(words), worked))
        self.assertEqual(os.listdir(where), [], "%s %s made %s in the folder it ran in"
                         % (command[-1], " ".join(words), os.listdir(where)))
        return run


# --------------------------------------------------------------------------
# The shell scripts themselves.

# What every command's source line looks like: its own folder, up to the checkout, the library, its name.
LIBRARY_LINE = re.compile(r'^\. "\$\(dirname -- "\$\{BASH_SOURCE\[0\]\}"\)/(\.\./)+tools/lib/lintrove\.sh" [a-z_-]+$')


class ShellScripts(unittest.TestCase):
    def test_every_shell_script_passes_shellcheck(self):
        scripts = shell_scripts()
        self.assertIn("tools/run.sh", scripts)
        self.assertIn(".ci/run", scripts)
        run = subprocess.run(["shellcheck", "-x", "--severity=warning", "--format=gcc"] + scripts, cwd=ROOT,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             timeout=300)
        self.assertEqual(run.returncode, 0, "shellcheck's findings:\n" + run.stdout)

    def test_a_shellcheck_exception_says_why_on_its_line(self):
        bare = []
        for script in shell_scripts():
            with open(os.path.join(ROOT, script), encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    match = re.search(r"#\s*shellcheck\s+disable=\S+(.*)", line)
                    if match and not re.match(r"\s*#\s*\S", match.group(1)):
                        bare.append("%s:%d: %s" % (script, number, line.strip()))
        self.assertEqual(bare, [], "a shellcheck exception without its reason (# reason) on the same line")

    def test_every_command_sources_the_one_library_one_way(self):
        for script in shell_scripts():
            if script.startswith("tools/lib/"):
                continue
            with open(os.path.join(ROOT, script), encoding="utf-8") as f:
                lines = [line.rstrip("\n") for line in f]
            sourced = [line.strip() for line in lines if re.match(r"\s*(\.|source)\s", line)]
            library = [line for line in sourced if "tools/lib/" in line]
            with self.subTest(script):
                self.assertEqual(len(library), 1, "%s sources the library %d times: %s" % (script, len(library), library))
                self.assertRegex(library[0], LIBRARY_LINE)
                depth = library[0].count("../")
                self.assertEqual(depth, script.count("/"), "%s: its source line climbs %d folders, not to the checkout"
                                 % (script, depth))

    def test_the_librarys_functions_are_its_own(self):
        # Its functions, and every name it assigns outside them, are lt_* or _lt_*.
        for part in ("tools/lib/lintrove.sh", "tools/lib/trees.sh", "tools/lib/wine.sh"):
            with open(os.path.join(ROOT, part), encoding="utf-8") as f:
                text = f.read()
            with self.subTest(part):
                functions = re.findall(r"^([A-Za-z_][A-Za-z0-9_]*)\(\)", text, re.M)
                self.assertTrue(functions, "%s defines no function" % part)
                self.assertEqual([name for name in functions if not re.match(r"_?lt_", name)], [])
                names = re.findall(r"^(?:declare -A )?([A-Za-z_][A-Za-z0-9_]*)=", text, re.M)
                self.assertEqual([name for name in names if not name.startswith("_lt_")], [])

    def test_every_script_with_a_first_line_may_be_run(self):
        not_runnable = [f for f in tracked_files()
                        if first_line(f).startswith("#!") and not os.access(os.path.join(ROOT, f), os.X_OK)]
        self.assertEqual(not_runnable, [], "scripts with a #! line but no run bit")


# --------------------------------------------------------------------------
# The library's own ways: work side by side, its end, the builds' budget.


def bash_with_library(script, folder, env=None, **popen):
    """Runs script (bash, after the library is sourced as the command "try") in
    folder; its output."""
    return subprocess.run(["bash", "-c", 'set -euo pipefail; . "$1/tools/lib/lintrove.sh" try; ' + script, "try", ROOT],
                          cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=120, **popen)


# A step of the tests below: marks itself running, waits (at most 10 s) until
# WANT steps run at once, notes how many it saw, and ends with its status.
JOB = r"""#!/bin/sh
dir=$1 name=$2 want=$3 status=${4:-0}
: >"$dir/run.$name"
i=0
while [ "$(ls "$dir" | grep -c '^run\.')" -lt "$want" ] && [ "$i" -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
ls "$dir" | grep -c '^run\.' >>"$dir/seen"
sleep 0.2
rm -f "$dir/run.$name"
exit "$status"
"""


def process_groups():
    """{pgid: [pid, ...]} of every process that still runs (zombies left out)."""
    groups = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[0] != "Z":
            groups.setdefault(int(fields[2]), []).append(int(pid))
    return groups


class Library(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="lintrove-library-")
        self.addCleanup(shutil.rmtree, self.scratch)
        self.job = os.path.join(self.scratch, "job.sh")
        with open(self.job, "w") as f:
            f.write(JOB)
        os.chmod(self.job, 0o755)
        self.runs = os.path.join(self.scratch, "runs")
        os.makedirs(self.runs)

    def seen(self):
        with open(os.path.join(self.runs, "seen")) as f:
            return [int(line) for line in f]

    def test_side_by_side_runs_each_step_at_most_so_many_at_once_and_tells_each_end(self):
        # The caller's names are words a caller uses (failed, passed, status): none is hidden by the
        # library's own while its callbacks run.
        script = r"""
failed=() passed=() status=mine
step() { "$job" "$runs" "${1%%:*}" 2 "${1#*:}"; }
ended() { if [ "$2" -eq 0 ]; then passed+=("$1"); else failed+=("$1 exit $2"); fi; }
result=0
lt_side_by_side 2 step ended a:0 b:3 c:0 d:0 e:5 f:0 || result=$?
echo "result=$result status=$status"
printf 'passed=%s
' "${passed[@]}"
printf 'failed=%s
' "${failed[@]}"
"""
        run = bash_with_library(script, self.scratch, env=dict(os.environ, job=self.job, runs=self.runs))
        self.assertEqual(run.returncode, 0, run.stderr)
        lines = run.stdout.splitlines()
        self.assertEqual(lines[0], "result=1 status=mine")
        self.assertEqual(sorted(l for l in lines if l.startswith("passed=")), ["passed=a:0", "passed=c:0", "passed=d:0", "passed=f:0"])
        self.assertEqual(sorted(l for l in lines if l.startswith("failed=")), ["failed=b:3 exit 3", "failed=e:5 exit 5"])
        self.assertEqual(self.seen(), [2] * 6, "each step saw 2 at once: at most 2, and 2 while more wait")

    def test_a_step_runs_in_a_process_group_of_its_own(self):
        script = r"""
group() { local stat; read -r stat </proc/$BASHPID/stat; stat=${stat##*) }; set -- $stat; echo "$3 $BASHPID"; }
lt_run_step group
lt_run_step bash -c 'read -r stat </proc/$$/stat; stat=${stat##*) }; set -- $stat; echo "$3 $$"'
echo "caller $$"
"""
        run = bash_with_library(script, self.scratch)
        self.assertEqual(run.returncode, 0, run.stderr)
        lines = run.stdout.splitlines()
        caller = lines[2].split()[1]
        for line in lines[:2]:
            group, pid = line.split()
            self.assertEqual(group, pid, "a step is not the leader of its own process group: %r" % line)
            self.assertNotEqual(group, caller)

    def test_an_interrupt_ends_every_step_then_runs_the_cleanup_once(self):
        script = r"""
cleanup() { echo cleaned >>"$runs/cleaned"; }
lt_handle_interrupts cleanup
sleeper() { sleep 60; }
lt_start_step one sleeper
lt_start_step two sleep 60
echo "$one $two" >"$runs/steps"
lt_run_step sleep 60
"""
        process = subprocess.Popen(["env", "--default-signal=INT", "bash", "-c",
                                    'set -euo pipefail; . "$1/tools/lib/lintrove.sh" try; ' + script, "try", ROOT],
                                   env=dict(os.environ, runs=self.runs), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        steps = os.path.join(self.runs, "steps")
        deadline = time.monotonic() + 60
        while not os.path.exists(steps) and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.3)  # the foreground step started too
        groups = [int(pid) for pid in open(steps).read().split()]
        before = process_groups()
        foreground = [group for group in before if group not in groups and group != process.pid
                      and any(self.is_child_of(pid, process.pid) for pid in before[group])]
        process.send_signal(signal.SIGTERM)
        out, err = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 143, err)
        self.assertIn("try: interrupted (SIGTERM): ending what it started", err)
        self.assertEqual(open(os.path.join(self.runs, "cleaned")).read(), "cleaned\n")
        left = process_groups()
        self.assertEqual([group for group in groups + foreground if group in left], [], "a step's group is left")
        self.assertEqual(len(foreground), 1, "the foreground step was not seen in a group of its own")

    @staticmethod
    def is_child_of(pid, parent):
        try:
            with open("/proc/%d/stat" % pid) as f:
                return int(f.read().rsplit(")", 1)[1].split()[1]) == parent
        except OSError:
            return False

    def test_the_builds_share_one_budget_of_jobs(self):
        # Two trees of four jobs each, each job waiting to see three run at once: with a budget of
        # three (nproc, which OMP_NUM_THREADS sets) three run at once, never more; a make that
        # did not take its jobs from the shared job server would run one at a time, or all.
        build = os.path.join(self.scratch, "build")
        for tree in ("one", "two"):
            source = os.path.join(self.scratch, tree)
            os.makedirs(source)
            with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
                f.write("cmake_minimum_required(VERSION 3.20)\nproject(%s NONE)\n" % tree)
                for job in range(4):
                    f.write('add_custom_target(job%d ALL COMMAND "%s" "%s" %s%d 3)\n'
                            % (job, self.job, self.runs, tree, job))
            subprocess.run(["cmake", "-S", source, "-B", os.path.join(build, tree)], check=True, timeout=120,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        run = bash_with_library('lt_build_trees "$build" one two', self.scratch,
                                env=dict(os.environ, OMP_NUM_THREADS="3", build=build))
        self.assertEqual(run.returncode, 0, run.stderr)
        seen = self.seen()
        self.assertEqual(len(seen), 8, "every job ran once")
        self.assertEqual(max(seen), 3, "jobs at once: %s" % seen)
        for tree in ("one", "two"):
            self.assertIn("building %s" % tree, run.stderr)
            self.assertTrue(os.path.getsize(os.path.join(build, tree + ".build.log")) > 0)


# --------------------------------------------------------------------------
# Python scripts run by hand.

# The scripts a person runs by hand that need a module beyond Python's own library.
HAND_SCRIPTS = ["tests/e2e/run_e2e.py", "tests/e2e/sessions.py", "docs/make/alpha_guide.py",
                "docs/make/readme_screenshot.py"]


class PythonScripts(unittest.TestCase):
    def test_another_python_that_lacks_a_module_stops_at_once_naming_both(self):
        with tempfile.TemporaryDirectory(prefix="lintrove-python-") as scratch:
            # A virtualenv without Debian's modules, first on the PATH, as a user may have one.
            venv = os.path.join(scratch, "venv")
            subprocess.run([sys.executable, "-m", "venv", "--without-pip", venv], check=True, timeout=120,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            env = dict(os.environ, PATH=os.path.join(venv, "bin") + os.pathsep + os.environ["PATH"])
            for script in HAND_SCRIPTS:
                with self.subTest(script):
                    run = subprocess.run(["python3", os.path.join(ROOT, script), "--help"], env=env, cwd=scratch,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                         text=True, timeout=60)
                    self.assertEqual((run.returncode, run.stdout), (1, ""), run.stderr)
                    self.assertIn("the Python module PIL", run.stderr)
                    self.assertIn(os.path.join(venv, "bin", "python3"), run.stderr)
                    self.assertIn("python3-pil", run.stderr)
                    # Debian's Python, which the first line names, has it all.
                    own = subprocess.run([os.path.join(ROOT, script), "--help"], env=env, cwd=scratch,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                         text=True, timeout=60)
                    self.assertEqual(own.returncode, 0, own.stderr)
            self.assertEqual(sorted(os.listdir(scratch)), ["venv"], "a script made something where it ran")


# --------------------------------------------------------------------------
# Where the commands find Wine's server (lt_wineserver, tools/lib/wine.sh).


class WineserverLookup(unittest.TestCase):
    def find(self, path_dirs, folders):
        """lt_wineserver with the PATH and the folders searched given: (exit code, what it found, stderr)."""
        script = '. "$1/tools/lib/lintrove.sh" lookup; lt_wineserver "${@:2}"'
        run = subprocess.run(["/bin/bash", "-c", script, "lookup", ROOT] + folders,
                             env={"PATH": os.pathsep.join(path_dirs)}, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, timeout=30)
        return run.returncode, run.stdout.strip(), run.stderr

    def test_path_first_then_the_folders_in_order_else_a_message(self):
        with tempfile.TemporaryDirectory(prefix="lintrove-wineserver-") as scratch:
            dirs = {}
            for name, server in [("on-path", "exec"), ("empty", None), ("lib-a", "exec"), ("lib-b", "exec"),
                                 ("not-executable", "plain"), ("folder-named-so", "dir")]:
                dirs[name] = os.path.join(scratch, name)
                os.makedirs(dirs[name])
                target = os.path.join(dirs[name], "wineserver")
                if server == "dir":
                    os.makedirs(target)
                elif server:
                    with open(target, "w") as f:
                        f.write("#!/bin/sh\n")
                    os.chmod(target, 0o755 if server == "exec" else 0o644)
            cases = [
                ("on the PATH: that one, whatever the folders hold", [dirs["on-path"]], ["lib-a"], "on-path"),
                ("off the PATH: the first folder that has it", [dirs["empty"]], ["empty", "lib-b", "lib-a"], "lib-b"),
                ("one that is no program is passed over", [dirs["empty"]],
                 ["not-executable", "folder-named-so", "lib-a"], "lib-a"),
            ]
            for what, path_dirs, folders, expected in cases:
                with self.subTest(what):
                    status, found, err = self.find(path_dirs, [dirs[f] for f in folders])
                    self.assertEqual((status, found, err), (0, os.path.join(dirs[expected], "wineserver"), ""))
            with self.subTest("nowhere: says it is missing and where it looked"):
                folders = [dirs["empty"], dirs["not-executable"], dirs["folder-named-so"]]
                status, found, err = self.find([dirs["empty"]], folders)
                self.assertEqual((status, found), (1, ""))
                self.assertIn("wineserver is missing", err)
                for place in [dirs["empty"]] + folders:
                    self.assertIn(place, err, "the message does not say that it looked in %s" % place)




# --------------------------------------------------------------------------
# How tools/wine-run.sh, through which ctest runs every Windows test, ends.


class WineRun(unittest.TestCase):
    """tools/wine-run.sh with a stand-in loader, a bash script that runs the PROGRAM word as its commands: what
    it prints as it comes, and how each end is judged."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="lintrove-wine-run-")
        cls.tree = cls.scratch.name
        os.makedirs(os.path.join(cls.tree, "wine"))
        for name in ("CMakeCache.txt", os.path.join("wine", "session.env")):
            open(os.path.join(cls.tree, name), "w").close()
        cls.loader = os.path.join(cls.tree, "loader")
        with open(cls.loader, "w") as f:
            f.write('#!/bin/bash\nT=$LINTROVE_TEST_END_TOKEN\neval "$1"\n')
        os.chmod(cls.loader, 0o755)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def command(self, script):
        return [os.path.join(ROOT, "tools", "wine-run.sh"), "--loader=" + self.loader, self.tree, script]

    def test_each_end_is_judged_by_how_the_loader_ended_and_what_the_test_executable_marked(self):
        # Marks as a test executable of ours gives them (tests/support/test_end.cpp), with the run's token.
        start = 'echo "lintrove-test-end $T started (GoogleTest starts its tests)" >&2; '
        passed = 'echo "lintrove-test-end $T passed (the verdict; every exit handler has run)" >&2; '
        verdict = "echo '[  PASSED  ] 3 tests.'; "
        cases = [
            ("a pass: started, the verdict passed, exit 0", start + verdict + passed + "exit 0", 0, None),
            ("a program that marks nothing: its exit code", "echo listed; exit 0", 0, None),
            ("a program that marks nothing: its exit code, not 0", "echo listed; exit 4", 4, None),
            ("SIGSEGV after the verdict and the last exit handler", start + verdict + passed + "kill -SEGV $$", 139,
             "was killed by SIGSEGV (signal 11), after its last exit handler had run (GoogleTest's verdict: passed)"),
            ("SIGSEGV after a printed verdict, no marks", verdict + "kill -SEGV $$", 139,
             "was killed by SIGSEGV (signal 11); a fault"),
            ("another signal", start + "kill -ABRT $$", 134, "was killed by SIGABRT (signal 6), after GoogleTest had"
             " started its tests, before its last exit handler had run"),
            ("exit status 139 without a signal", start + verdict + "exit 139", 139,
             "ended with exit code 139, after GoogleTest had started its tests, before its last exit handler had run"
             " (an exit code, not a signal)"),
            ("an exception's code after the verdict", start + verdict + "exit 5", 5,
             "ended with exit code 5, after GoogleTest had started its tests"),
            ("exit 0 after the start, without the last exit handler", start + verdict + "exit 0", 1,
             "ended with exit code 0 after GoogleTest had started its tests, before its last exit handler had run"),
            ("exit 0 after the last exit handler, before the verdict", start +
             'echo "lintrove-test-end $T no-verdict (x)" >&2; exit 0', 1,
             "ended with exit code 0 before GoogleTest's tests had ended"),
            ("exit 0 though the verdict failed", start + 'echo "lintrove-test-end $T failed (x)" >&2; exit 0', 1,
             "although GoogleTest's verdict is failed"),
            ("an end marked with another token", start + verdict +
             'echo "lintrove-test-end 0123456789abcdef0123456789abcdef passed (x)" >&2; exit 0', 1,
             "ended with exit code 0 after GoogleTest had started its tests"),
            ("exit 0 after the verdict passed, with a fault told", start + verdict + passed +
             'echo "lintrove-test-end $T fault (exception 0xC0000005 at 00401000, after the verdict)" >&2; exit 0', 1,
             "but it told of a fault: exception 0xC0000005 at 00401000, after the verdict; taken as a failure"),
            ("an exception's code, with a fault told", start + verdict +
             'echo "lintrove-test-end $T fault (exception 0xC0000005 at 00401000, x)" >&2; exit 5', 5,
             "ended with exit code 5, after GoogleTest had started its tests, before its last exit handler had run;"
             " it told of a fault: exception 0xC0000005 at 00401000, x"),
            ("a fault marked with another token", start + verdict + passed +
             'echo "lintrove-test-end 0123456789abcdef0123456789abcdef fault (x)" >&2; exit 0', 0, None),
            ("an end marked in two writes, the last without a line end", start + verdict +
             'printf "lintrove-test-end %s pas" "$T" >&2; sleep 0.2; printf "sed (x)" >&2; exit 0', 0, None),
        ]
        for what, script, status, said in cases:
            with self.subTest(what):
                run = subprocess.run(self.command(script), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, timeout=30)
                self.assertEqual(run.returncode, status, run.stderr)
                own = "listed" if "listed" in script else ("[  PASSED  ] 3 tests." if verdict in script else "")
                self.assertIn(own, run.stdout, "the program's own output is shown")
                words = [line for line in run.stderr.splitlines() if line.startswith("wine-run: ")]
                if said:
                    self.assertTrue(words and said in words[-1], "expected %r, the runner said %r" % (said, words))
                else:
                    self.assertEqual(words, [], "the runner's words on an end that passes")

    def test_output_comes_as_it_is_written_in_its_order(self):
        script = "echo out1; echo err1 >&2; echo out2; echo err2 >&2"
        with self.subTest("stdout and stderr one file: one stream, in the order written"):
            run = subprocess.run(self.command(script), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True, timeout=30)
            self.assertEqual((run.returncode, run.stdout), (0, "out1\nerr1\nout2\nerr2\n"))
        with self.subTest("two files: each stream to its own"):
            run = subprocess.run(self.command(script), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True, timeout=30)
            self.assertEqual((run.returncode, run.stdout, run.stderr), (0, "out1\nout2\n", "err1\nerr2\n"))
        with self.subTest("a process the program left behind holds the pipe: not waited for"):
            holder = os.path.join(self.tree, "holder.pid")
            run = subprocess.run(self.command("sleep 600 & echo $! >%s; echo done" % holder),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 text=True, timeout=60)
            pid = int(open(holder).read())
            still_there = os.path.exists("/proc/%d" % pid)
            os.kill(pid, signal.SIGKILL)
            self.assertTrue(still_there, "the holder ended first; nothing was shown")
            self.assertEqual((run.returncode, run.stdout), (0, "done\n"))

    def hanging_run(self, script, until, env=None):
        """Starts the runner on SCRIPT in a process group of its own and reads its output (one stream) until it
        holds every line of UNTIL; returns the process and what came."""
        process = subprocess.Popen(self.command(script), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, env=env, start_new_session=True)
        came = b""
        deadline = time.monotonic() + 30
        while not all(line.encode() in came for line in until) and time.monotonic() < deadline:
            ready, _, _ = select.select([process.stdout], [], [], 0.5)
            if ready:
                data = os.read(process.stdout.fileno(), 65536)
                if not data:
                    break
                came += data
        return process, came.decode()

    def test_a_hang_shows_what_it_printed_when_it_is_killed_and_leaves_no_file(self):
        with tempfile.TemporaryDirectory(prefix="lintrove-wine-run-tmp-") as tmp:
            lines = ["[  PASSED  ] 1 test.", "and on the standard error"]
            process, came = self.hanging_run("echo '%s'; echo '%s' >&2; sleep 600" % tuple(lines), lines,
                                             env=dict(os.environ, TMPDIR=tmp))
            # As ctest's timeout ends a test (CMake 3.25: SIGKILL to the process group).
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            process.stdout.close()
            for line in lines:
                self.assertIn(line, came, "what the hanging program printed did not come through before the kill")
            self.assertEqual(os.listdir(tmp), [], "the runner left a file in TMPDIR")

    def test_a_request_to_end_reaches_the_program_and_the_end_is_told(self):
        process, came = self.hanging_run("echo ready; exec sleep 600", ["ready"])
        try:
            os.kill(process.pid, signal.SIGTERM)  # the runner alone, as a parent ending its child would
            process.wait(timeout=30)
            rest = process.stdout.read().decode()
        finally:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.stdout.close()
        self.assertEqual(process.returncode, 128 + signal.SIGTERM)
        self.assertIn("was killed by SIGTERM (signal 15)", rest)


# --------------------------------------------------------------------------
# tools/run.sh on the build folder.


def run_env(display=None, **changes):
    """The environment of a run of tools/run.sh on BUILD, with DISPLAY only when
    display is given, and the changes made (a value None unsets the variable)."""
    env = dict(os.environ, LINTROVE_BUILD=BUILD)
    env.pop("DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def expect_open_painted(test, run, screen):
    """Waits for the run on SCREEN to say that GdipLintrove is open, and holds
    it to saying so only once the dialog shows painted: its palette's pure
    colours are on the screen by then."""
    said = wait_output(run, r"GdipLintrove is open on display[^\n]*").group(0)
    shows = screen.colours(*screen.geometry("GDIPlus Lintrove"))
    for pure in ((255, 0, 0), (0, 255, 0), (0, 0, 255)):
        test.assertIn(pure, shows, "the run said %r before the palette showed %s" % (said, pure))
    test.assertNotIn("not seen painted", said)


def wineserver():
    """Wine's server, found as the commands find it (lt_wineserver, tools/lib/wine.sh)."""
    found = subprocess.run(["bash", "-c", '. "$1/tools/lib/lintrove.sh" lookup && lt_wineserver', "wineserver", ROOT],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if found.returncode != 0:
        raise AssertionError(found.stderr.strip())
    return found.stdout.strip()


def end_wine_server(prefix):
    """Waits for the Wine server of prefix to end, then removes the folder it
    kept in /tmp, as the commands do for a prefix they remove
    (lt_wine_forget_server, tools/lib/wine.sh)."""
    subprocess.run([wineserver(), "-w"], env=wine_env(prefix), timeout=120)
    script = '. "$1/tools/lib/lintrove.sh" forget && lt_wine_forget_server "$2"'
    subprocess.run(["bash", "-c", script, "forget", ROOT, prefix], check=True, timeout=30)


def wine_env(prefix):
    """The environment of a Wine in prefix, as the commands give it: without a
    TMPDIR, which would put its server elsewhere (lt_wine_unset)."""
    env = dict(os.environ, WINEPREFIX=prefix)
    env.pop("TMPDIR", None)
    return env


def run_sh(*words, display=None, env=None, relative=False, **popen):
    """Starts tools/run.sh in a process group of its own (from the checkout, as
    tools/run.sh, when relative); its output goes to files."""
    out = tempfile.TemporaryFile(mode="w+")
    err = tempfile.TemporaryFile(mode="w+")
    if relative:
        command, popen["cwd"] = "tools/run.sh", ROOT
    else:
        command = os.path.join(ROOT, "tools", "run.sh")
    # SIGINT as a terminal leaves it, whatever the test was started with.
    process = subprocess.Popen(["env", "--default-signal=INT", command] + list(words),
                               env=env if env is not None else run_env(display),
                               stdin=subprocess.DEVNULL, stdout=out, stderr=err, start_new_session=True, **popen)
    process.out, process.err = out, err
    return process


def output(process):
    texts = []
    for f in (process.out, process.err):
        f.seek(0)
        texts.append(f.read())
    return texts


def finish(process, timeout=RUN_TIMEOUT):
    """Waits for a run; returns (exit code, stdout, stderr)."""
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait()
        raise AssertionError("tools/run.sh did not end within %d s; its output: %r" % (timeout, output(process)))
    return (process.returncode,) + tuple(output(process))


def wait_output(process, pattern, timeout=WINDOW_TIMEOUT):
    """Waits until the run's stderr matches pattern; returns the match."""
    deadline = time.monotonic() + timeout
    while True:
        match = re.search(pattern, output(process)[1])
        if match:
            return match
        if process.poll() is not None:
            raise AssertionError("tools/run.sh ended (exit %d) before saying %r; its output: %r"
                                 % (process.returncode, pattern, output(process)))
        if time.monotonic() >= deadline:
            raise AssertionError("tools/run.sh did not say %r within %d s; its output: %r"
                                 % (pattern, timeout, output(process)))
        time.sleep(0.2)


def free_display():
    """A display number no X server has, now."""
    for number in range(90, 400):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            return ":%d" % number
    raise AssertionError("no free display number")


class Xvfb:
    """An X server of the test's own, standing for a user's display."""

    def __init__(self, screen="1280x1024x24"):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", screen,
                                         "-nolisten", "tcp"], pass_fds=[write], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.process.kill()
            raise AssertionError("Xvfb named no display")
        self.display = ":" + number

    def x(self, *command):
        return subprocess.run([str(c) for c in command], env=dict(os.environ, DISPLAY=self.display), check=True,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True, timeout=60).stdout

    def window(self, name):
        """(left, top) of the top-level window of that name on screen."""
        match = re.search(r'(0x[0-9a-f]+) "%s"' % re.escape(name), self.x("xwininfo", "-root", "-tree"))
        if not match:
            raise AssertionError("no window %r on %s" % (name, self.display))
        info = self.x("xwininfo", "-id", match.group(1))
        return (int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1)),
                int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1)))

    def geometry(self, name):
        """(left, top, width, height) of the top-level window of that name on screen."""
        left, top = self.window(name)
        match = re.search(r'(0x[0-9a-f]+) "%s"' % re.escape(name), self.x("xwininfo", "-root", "-tree"))
        info = self.x("xwininfo", "-id", match.group(1))
        return (left, top, int(re.search(r"\bWidth:\s+(\d+)", info).group(1)),
                int(re.search(r"\bHeight:\s+(\d+)", info).group(1)))

    def colours(self, left, top, width, height):
        """The set of (r, g, b) that the screen shows in that rectangle."""
        ppm = subprocess.run(["import", "-display", self.display, "-window", "root", "-crop",
                              "%dx%d+%d+%d" % (width, height, left, top), "-depth", "8", "ppm:-"],
                             check=True, stdout=subprocess.PIPE, timeout=60).stdout
        data = ppm[-width * height * 3:]
        return {tuple(data[i:i + 3]) for i in range(0, len(data), 3)}

    def dark_columns(self, left, right, y):
        """The columns from left to right whose pixel at row y (or one either side) is dark."""
        ppm = subprocess.run(["import", "-display", self.display, "-window", "root", "-crop",
                              "%dx3+%d+%d" % (right - left, left, y - 1), "-depth", "8", "ppm:-"],
                             check=True, stdout=subprocess.PIPE, timeout=60).stdout
        shot = Shot.read(ppm)
        return [x for x in range(shot.width) if any(max(shot.pixel(x, row)) < 100 for row in range(shot.height))]

    def close(self):
        self.process.terminate()
        self.process.wait()


class RunCommand(unittest.TestCase):
    def test_a_display_that_cannot_be_opened_fails_with_its_message(self):
        for words, display in [([], free_display()), (["--64"], free_display()), ([], "bogus")]:
            with self.subTest(words=words, display=display):
                status, out, err = finish(run_sh(*words, display=display), timeout=300)
                self.assertEqual(status, 1, "expected exit 1; stdout %r, stderr %r" % (out, err))
                self.assertIn('cannot open the X display "%s"' % display, err)
                self.assertIn("env -u DISPLAY", err, "the message should say how to run without a display")
                self.assertNotIn("starting GdipLintrove", err)

    def test_a_program_on_a_display_survives_a_run_without_one(self):
        screen = Xvfb()
        self.addCleanup(screen.close)
        shown = run_sh(display=screen.display)
        self.addCleanup(lambda: shown.poll() is None and os.killpg(shown.pid, signal.SIGTERM))
        expect_open_painted(self, shown, screen)
        focus_dialog_window(env=dict(os.environ, DISPLAY=screen.display))

        # A horizontal stroke across the canvas, which lies below the caption at the dialog's left.
        left, top = screen.window("GDIPlus Lintrove")
        y, x0, x1 = top + 200, left + 60, left + 300
        screen.x("xdotool", "mousemove", x0, y, "click", "1")
        screen.x("xdotool", "mousedown", "1")
        for x in range(x0, x1 + 1, 40):
            screen.x("xdotool", "mousemove", x, y)
        screen.x("xdotool", "mouseup", "1")
        span = (x0 + 10, x1 - 10)
        deadline = time.monotonic() + 30
        while len(screen.dark_columns(*span, y)) < span[1] - span[0] and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertEqual(len(screen.dark_columns(*span, y)), span[1] - span[0], "the stroke never showed")

        status, out, err = finish(run_sh())
        self.assertEqual(status, 0, "the run without a display: stdout %r, stderr %r" % (out, err))
        self.assertIsNone(shown.poll(), "the program on the display ended: %r" % (output(shown),))
        self.assertEqual(screen.window("GDIPlus Lintrove"), (left, top))
        dark = screen.dark_columns(*span, y)
        self.assertEqual(len(dark), span[1] - span[0], "the stroke is no longer whole on the display: %d of %d columns"
                         % (len(dark), span[1] - span[0]))

        screen.x("xdotool", "key", "alt+F4")
        status, out, err = finish(shown, timeout=120)
        self.assertEqual(status, 0, "the run on the display, closed: stdout %r, stderr %r" % (out, err))
        # A user's display outlives Wine's services, which end a few seconds after the program.
        subprocess.run([wineserver(), "-w"], env=wine_env(os.path.join(BUILD, "wine-run-prefix")), timeout=60)

    def test_a_display_that_goes_away_is_named(self):
        screen = Xvfb()
        self.addCleanup(screen.close)
        run = run_sh(display=screen.display)
        self.addCleanup(lambda: run.poll() is None and os.killpg(run.pid, signal.SIGTERM))
        wait_output(run, r"GdipLintrove is open on display")
        screen.close()
        status, out, err = finish(run, timeout=300)
        self.assertEqual(status, 1, "stdout %r, stderr %r" % (out, err))
        self.assertIn("display %s went away" % screen.display, err)
        self.assertEqual(group_members(run.pid), [], "processes of the run's group are left")
        # Wine's own processes in the prefix end with the program: its server ends once they have.
        subprocess.run([wineserver(), "-w"], env=wine_env(os.path.join(BUILD, "wine-run-prefix")), timeout=120)

    def test_a_run_without_a_display_in_a_users_environment(self):
        shot = os.path.join(BUILD, "GdipLintrove-screenshot.png")
        with tempfile.TemporaryDirectory(prefix="lintrove-env-") as scratch:
            tmp = os.path.join(scratch, "a tmp dir")
            failing = os.path.join(scratch, "failing python")
            os.makedirs(tmp)
            os.makedirs(failing)
            with open(os.path.join(failing, "python3"), "w") as f:
                f.write("#!/bin/sh\necho 'python3: stands in, and fails' >&2\nexit 1\n")
            os.chmod(os.path.join(failing, "python3"), 0o755)
            cases = [
                ("a Turkish locale", turkish_locale(os.path.join(scratch, "locales")), {}),
                ("CDPATH naming a folder with a tools/ of its own, umask 077, HOME unset, TMPDIR with a space",
                 {"CDPATH": cdpath_folder(os.path.join(scratch, "cdpath")), "HOME": None, "TMPDIR": tmp},
                 {"umask": 0o077}),
                ("a python3 first on the PATH that fails", {"PATH": failing + os.pathsep + os.environ["PATH"]}, {}),
            ]
            for what, changes, popen in cases:
                with self.subTest(what):
                    started = time.time()
                    status, out, err = finish(run_sh(env=run_env(**changes), relative=True, **popen))
                    self.assertEqual(status, 0, "stdout %r, stderr %r" % (out, err))
                    self.assertIn("screenshot saved to %s" % shot, out)
                    self.assertGreater(os.path.getmtime(shot), started, "%s was not written by this run" % shot)
                    # The tree's description, which Debian's Python reads from the presets.
                    self.assertIn("building win32, 32-bit program (PE32, under wine)", err)
                    # Wine runs without a TMPDIR (Debian 13's crashes with one): nothing of it there.
                    self.assertEqual(os.listdir(tmp), [], "the run left files in TMPDIR")

    def test_a_tool_that_fails_is_named(self):
        # Stand-ins that fail, first on the PATH: (the tool, what the run must name).
        cases = [
            ("cmake", "cmake --preset win32 could not configure"),
            ("Xvfb", "Xvfb could not start"),
            ("import", "import (ImageMagick) failed (exit 3) on display :"),
        ]
        with tempfile.TemporaryDirectory(prefix="lintrove-tools-") as scratch:
            for tool, named in cases:
                with self.subTest(tool):
                    shims = os.path.join(scratch, tool)
                    os.makedirs(shims)
                    with open(os.path.join(shims, tool), "w") as f:
                        f.write("#!/bin/sh\necho '%s: stands in, and fails' >&2\nexit 3\n" % tool)
                    os.chmod(os.path.join(shims, tool), 0o755)
                    run = run_sh(env=run_env(PATH=shims + os.pathsep + os.environ["PATH"]))
                    status, out, err = finish(run)
                    self.assertEqual(status, 1, "stdout %r, stderr %r" % (out, err))
                    self.assertIn(named, err)
                    self.assertIn("%s: stands in, and fails" % tool, err, "the run should show what the tool said")
                    self.assertEqual(group_members(run.pid), [], "processes of the run's group are left")

    def test_two_runs_without_a_display_at_once_both_finish(self):
        # Both programs built first, so that the two runs reach the session together; a run that is
        # still building while the other one ends would never have to wait.
        for tree in ("win32", "win64"):
            if os.path.exists(os.path.join(BUILD, tree, "CMakeCache.txt")):
                subprocess.run(["cmake", "--build", os.path.join(BUILD, tree), "--target", "GdipLintrove"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True, timeout=RUN_TIMEOUT)
        started = time.time()
        runs = {"win32": run_sh(), "win64": run_sh("--64")}
        results = {arch: finish(run) for arch, run in runs.items()}
        waited = 0
        for arch, (status, out, err) in results.items():
            with self.subTest(arch):
                self.assertEqual(status, 0, "stdout %r, stderr %r" % (out, err))
                shot = os.path.join(BUILD, "GdipLintrove-win64-screenshot.png" if arch == "win64"
                                    else "GdipLintrove-screenshot.png")
                self.assertIn("screenshot saved to %s" % shot, out)
                self.assertGreater(os.path.getmtime(shot), started, "%s was not written by this run" % shot)
                with Image.open(shot) as picture:
                    picture.load()  # the whole picture, not its header alone
                    kind, size = picture.format, picture.size
                self.assertEqual(kind, "PNG", "%s is no PNG" % shot)
                # The dialog's client area is 696 x 406; the frame Wine draws comes around it.
                self.assertTrue(size[0] > 696 and size[1] > 406, "%s is %d x %d" % ((shot,) + size))
                waited += "waiting for it to end" in err
        self.assertEqual(waited, 1, "one of the runs should have waited for the other, saying so")

    def test_an_interrupted_run_ends_what_it_started(self):
        # Ctrl-C reaches the whole process group; SIGTERM (from kill) the command alone.
        for name, signal_number, status, send in [("SIGINT", signal.SIGINT, 130, os.killpg),
                                                  ("SIGTERM", signal.SIGTERM, 143, os.kill)]:
            with self.subTest(name):
                run = run_sh()
                display = wait_output(run, r"private Xvfb \(:(\d+);").group(1)
                # The display's number is the machine's to give again once it is free: the run's Xvfb is
                # told by its pid and start time, which the session records.
                xvfb = open(os.path.join(BUILD, "wine-run-headless", "wine", "xvfb.pid")).read().split()
                send(run.pid, signal_number)
                got = finish(run, timeout=120)
                self.assertEqual(group_members(run.pid), [], "processes of the run's group are left")
                self.assertFalse(same_process(*xvfb), "the run's Xvfb :%s (pid %s) still runs" % (display, xvfb[0]))
                self.assertEqual(got[0], status, "stdout %r, stderr %r" % got[1:])
                self.assertIn("interrupted (%s)" % name, got[2])
                self.assertRegex(got[2], r"ended GdipLintrove \(pid \d+\)", "the run should say it ended the program")
                log = re.search(r"Wine's output: (.+?\.log)\)", got[2]).group(1)
                self.assertFalse(os.path.exists(log) and os.path.getsize(log) == 0,
                                 "the interrupted run left its log %s empty" % log)


class RunElsewhere(unittest.TestCase):
    """tools/run.sh on a build folder of its own, beside the runs on BUILD: its
    trees are built by the first test that runs, its Wine prefixes made anew."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="lintrove-elsewhere-")
        cls.build = os.path.join(cls.scratch.name, "my projects", "Zeichnen \u00fc", "build")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_a_users_shell_wine_and_python_settings(self):
        # Beside RunCommand's runs in a user's environment, on this build folder's own session.
        shot = os.path.join(self.build, "GdipLintrove-screenshot.png")
        scratch = os.path.join(self.scratch.name, "settings")
        os.makedirs(scratch)
        bash_env = os.path.join(scratch, "bash env")
        with open(bash_env, "w") as f:
            f.write("set -o noclobber\nshopt -s failglob nocaseglob\nalias cd='cd /'\n")
        cases = [
            ("shell settings that reach every bash, and WINEARCH=win32", {
                "SHELLOPTS": "braceexpand:hashall:interactive-comments:noclobber:noglob",
                "BASHOPTS": "failglob:nullglob:nocasematch:xpg_echo",
                "BASH_ENV": bash_env,
                "BASH_FUNC_cd%%": "() { builtin cd / ; }",
                "WINEARCH": "win32",
            }, None),
            ("a TMPDIR that names no folder", {"TMPDIR": os.path.join(scratch, "no such folder")},
             "no such folder) is no folder this user can write in; /tmp is used instead"),
            ("a user's Python settings", {"PYTHONHOME": os.path.join(scratch, "no python"), "PYTHONSAFEPATH": "1",
                                          "PYTHONPATH": scratch, "PYTHONWARNINGS": "error"}, None),
        ]
        for what, changes, warned in cases:
            with self.subTest(what):
                started = time.time()
                status, out, err = finish(run_sh(env=run_env(LINTROVE_BUILD=self.build, **changes), relative=True))
                self.assertEqual(status, 0, "stdout %r, stderr %r" % (out, err))
                self.assertIn("screenshot saved to %s" % shot, out)
                self.assertGreater(os.path.getmtime(shot), started, "%s was not written by this run" % shot)
                if warned:
                    self.assertIn(warned, err)

    def test_at_200_per_cent_it_is_open_once_the_dialog_shows_painted(self):
        # Wine 10 shows the dialog's frame seconds before its contents at 200 %.
        screen = Xvfb("3072x3584x24")
        self.addCleanup(screen.close)
        run = run_sh("--scale", "200", env=run_env(screen.display, LINTROVE_BUILD=self.build))
        self.addCleanup(lambda: run.poll() is None and os.killpg(run.pid, signal.SIGTERM))
        expect_open_painted(self, run, screen)
        focus_dialog_window(env=dict(os.environ, DISPLAY=screen.display))
        screen.x("xdotool", "key", "alt+F4")
        status, out, err = finish(run, timeout=120)
        self.assertEqual(status, 0, "stdout %r, stderr %r" % (out, err))
        # The prefix goes with the scratch folder: its server's folder in /tmp too.
        end_wine_server(os.path.join(self.build, "wine-run-prefix-200"))

    def test_the_c_locale_and_a_build_folder_with_spaces_and_letters_outside_ascii(self):
        # Wine turns the folder it starts in into a Windows path through the locale's charset; in
        # the C locale, without a UTF-8 one, it cannot, and the program does not start.
        env = run_env(LINTROVE_BUILD=self.build, LC_ALL="C", LANG=None, LANGUAGE=None, LC_CTYPE=None,
                      LC_MESSAGES=None)
        status, out, err = finish(run_sh(env=env))
        self.assertEqual(status, 0, "stdout %r, stderr %r" % (out, err))
        self.assertIn("screenshot saved to %s" % os.path.join(self.build, "GdipLintrove-screenshot.png"), out)
        # (An install-deps log may be there: on a new build folder where wine32 cannot be installed,
        # the install set tries whether wine64 runs a 32-bit program, and keeps apt's output.)
        kept = [name for name in os.listdir(os.path.join(self.build, "logs")) if name.startswith("run-")]
        self.assertEqual(kept, [], "the run kept its log of Wine's output")


def same_process(pid, start):
    """Whether the process PID still runs and is the one that started at START (clock ticks since boot)."""
    try:
        with open("/proc/%s/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return False
    return fields[19] == start and fields[0] != "Z"


def group_members(group):
    """The processes of a process group that still run (zombies, ended and
    waiting to be reaped by init, do not count): [(pid, command), ...]."""
    members = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open("/proc/%s/cmdline" % pid) as f:
                command = f.read().replace("\0", " ").strip()
        except OSError:
            continue
        if int(fields[2]) == group and fields[0] != "Z":
            members.append((int(pid), command))
    return members


def main():
    global BUILD
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the build folder whose win32 and win64 trees are built")
    parser.add_argument("tests", nargs="*", help="Class or Class.test names (default: all)")
    args = parser.parse_args()
    BUILD = os.path.abspath(args.build)
    module = sys.modules[__name__]
    loader = unittest.TestLoader()
    suite = loader.loadTestsFromNames(args.tests, module) if args.tests else loader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    return 0 if result.wasSuccessful() and result.testsRun > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
