"""The end of tools/wine-run.sh, which execs this with Debian's Python once it has
set up the Wine environment: starts the loader on the program, passes on what
it prints as it comes, waits for it and says how it ended.

  wine_wait.py LOADER PROGRAM [ARGS...]

Output: the program's standard output and error reach ours as they come, read
and written through in chunks, no file in between. When our standard output
and error are one file (ctest's pipe), the program gets one pipe for both, so
that they keep the order in which it wrote them; otherwise it gets one for
each, passed on to ours. What the program printed before ctest's timeout kills
the process group is in the log. Once the loader has ended, what is left in the
pipes is read; a process the program started that holds them still is not
waited for.

Exit code: the program's, or 128 + N when the loader was killed by signal N
(told from an exit code by the wait itself, not by a shell's $?), with a line
on the standard error that says so. A crash is never taken as a pass. A
Windows GoogleTest executable of ours (tests/support/test_end.cpp) tells how far
it got by lines that carry the token put in LINTROVE_TEST_END_TOKEN for this run
alone; once it has said that its tests started, an exit code 0 passes only
after its last exit handler said that GoogleTest's verdict is "passed": any
other end (ExitProcess or exit during a test or in a destructor, a verdict that
the exit code hides) is a failure, exit code 1, and so is a fault that it told
of after its verdict (a hardware exception that did not end it, a corrupt
heap), whatever its exit code. 2 when the words are wrong.
"""

import os
import select
import sys

try:
    import _signal as signal  # the same functions and numbers, without the enum module's import time
except ImportError:
    import signal

USAGE = """usage: tools/lib/wine_wait.py LOADER PROGRAM [ARGS...]
Runs LOADER PROGRAM ARGS (the Wine loader on a Windows program), passing its
output on as it comes, and exits with its exit code, 128 + N when it was killed
by signal N, or 1 when a GoogleTest executable's exit code 0 came before its
verdict "passed" and its last exit handler, or after it told of a fault; says
on the standard error how a run that fails ended. tools/wine-run.sh runs it in the environment it sets up.
Exit code 2 when the words are wrong."""

TOKEN_VARIABLE = "LINTROVE_TEST_END_TOKEN"
MARK = b"lintrove-test-end "
ENDS = (b"passed", b"failed", b"no-verdict")
CHUNK = 65536


def usage_error(message):
    sys.stderr.write("wine-run: %s\n%s\n" % (message, USAGE))
    sys.exit(2)


class Stream:
    """One pipe from the program: passed on to OUT, and read line by line for the marks."""

    def __init__(self, read_end, out):
        self.fd = read_end
        self.out = out
        self.partial = b""
        self.line_ended = True

    def take(self, data, marks):
        if self.out is not None:
            try:
                left = data
                while left:
                    try:
                        left = left[os.write(self.out, left):]
                    except BlockingIOError:  # an output left non-blocking by whoever made it
                        select.select([], [self.out], [])
                if data:
                    self.line_ended = data.endswith(b"\n")
            except OSError:
                self.out = None  # nobody reads on: the program's output goes nowhere, the wait goes on
        lines = (self.partial + data).split(b"\n")
        # A line too long to be a mark is not kept whole.
        self.partial = lines.pop()[-512:]
        for line in lines:
            marks.read(line)

    def finish(self, marks):
        """Reads the last line, which had no line end."""
        marks.read(self.partial)
        self.partial = b""


class Marks:
    """What the program's lines with this run's token said."""

    def __init__(self, token):
        self.token = token.encode()
        self.started = False
        self.end = None
        self.faults = []

    def read(self, line):
        at = line.find(MARK)
        if at < 0:
            return
        words = line[at + len(MARK):].split(b" ", 2)
        if len(words) < 2 or words[0] != self.token:
            return
        if words[1] == b"started":
            self.started = True
        elif words[1] in ENDS:
            self.end = words[1].decode()
        elif words[1] == b"fault" and len(words) == 3 and len(self.faults) < 4:
            self.faults.append(words[2].strip().strip(b"()").decode(errors="replace"))


def signal_name(number):
    names = sorted(n for n in dir(signal) if n.startswith("SIG") and "_" not in n and getattr(signal, n) == number)
    # The name a shell gives (SIGABRT rather than SIGIOT).
    for name in names:
        if name in ("SIGABRT", "SIGCHLD", "SIGIO"):
            return name
    return names[0] if names else "signal %d" % number


def stage(marks):
    if marks.end is not None:
        return "after its last exit handler had run (GoogleTest's verdict: %s)" % marks.end
    if marks.started:
        return "after GoogleTest had started its tests, before its last exit handler had run"
    return None


def judge(name, killed_by, code, marks):
    """(exit code, what to say or None) for a loader that was killed by signal KILLED_BY or ended with CODE."""
    where = stage(marks)
    told = "; ".join(marks.faults)
    if killed_by:
        said = "%s was killed by %s (signal %d)" % (name, signal_name(killed_by), killed_by)
        if where:
            said += ", " + where
        if killed_by == signal.SIGSEGV:
            said += ("; a fault whose own handler faulted too (a stack pointer that a fault of the program left "
                     "unusable) or Wine's own")
        if told:
            said += "; it told of a fault: " + told
        return 128 + killed_by, said + "; a crash is never taken as a pass (docs/wine.md, \"A crash at exit\")"
    if code != 0:
        said = None
        if where:
            said = "%s ended with exit code %d, %s" % (name, code, where)
        elif code > 128:
            said = "%s ended with exit code %d" % (name, code)
        if said and code > 128:
            said += " (an exit code, not a signal)"
        if said and told:
            said += "; it told of a fault: " + told
        return code, said
    if told:
        return 1, "%s ended with exit code 0%s, but it told of a fault: %s; taken as a failure" % (
            name, " " + where if where else "", told)
    if not marks.started or marks.end == "passed":
        return 0, None
    if marks.end is None:
        return 1, ("%s ended with exit code 0 %s: something ended it early (ExitProcess, TerminateProcess, or a "
                   "fault whose end gives 0); taken as a failure" % (name, where))
    if marks.end == "no-verdict":
        return 1, ("%s ended with exit code 0 before GoogleTest's tests had ended (an exit during a test?); taken "
                   "as a failure" % name)
    return 1, "%s ended with exit code 0 although GoogleTest's verdict is %s; taken as a failure" % (name, marks.end)


def same_file(a, b):
    try:
        one, other = os.fstat(a), os.fstat(b)
    except OSError:
        return False
    return (one.st_dev, one.st_ino) == (other.st_dev, other.st_ino)


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        sys.stdout.write(USAGE + "\n")
        return 0
    if len(argv) > 1 and argv[1].startswith("-"):
        usage_error("unknown option: %s" % argv[1])
    if len(argv) < 3:
        usage_error("expected LOADER and PROGRAM")
    loader, program = argv[1], argv[2]
    name = program.replace("\\", "/").rsplit("/", 1)[-1]
    for fd in (0, 1, 2):  # a closed one would be taken by a pipe below
        try:
            os.fstat(fd)
        except OSError:
            os.open(os.devnull, os.O_RDWR)

    token = os.urandom(16).hex()
    marks = Marks(token)
    env = dict(os.environ)
    env[TOKEN_VARIABLE] = token
    if same_file(1, 2):
        read_end, write_end = os.pipe()
        streams = [Stream(read_end, 1)]
        actions = [(os.POSIX_SPAWN_DUP2, write_end, 1), (os.POSIX_SPAWN_DUP2, write_end, 2)]
        write_ends = [write_end]
    else:
        out_read, out_write = os.pipe()
        err_read, err_write = os.pipe()
        streams = [Stream(out_read, 1), Stream(err_read, 2)]
        actions = [(os.POSIX_SPAWN_DUP2, out_write, 1), (os.POSIX_SPAWN_DUP2, err_write, 2)]
        write_ends = [out_write, err_write]

    child = None

    def pass_on(number, frame):
        if child is not None:
            try:
                os.kill(child, number)
            except OSError:
                pass

    # An interrupt or a request to end reaches the loader, and the wait goes on
    # until it has ended (a terminal's Ctrl-C reaches both). One that this
    # process was started to ignore stays ignored, for the loader too.
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
        if signal.getsignal(number) != signal.SIG_IGN:
            signal.signal(number, pass_on)
    try:
        child = os.posix_spawnp(loader, [loader] + argv[2:], env, file_actions=actions,
                                setsigdef=(signal.SIGPIPE, signal.SIGXFSZ))
    except OSError as error:
        sys.stderr.write("wine-run: cannot start the Wine loader %s: %s\n" % (loader, error.strerror))
        return 127
    for fd in write_ends:
        os.close(fd)

    try:
        ended = os.pidfd_open(child)
    except (AttributeError, OSError):
        ended = None  # no pidfd: the wait looks every 50 ms instead
    poller = select.poll()
    by_fd = {}
    for stream in streams:
        poller.register(stream.fd, select.POLLIN)
        by_fd[stream.fd] = stream
    if ended is not None:
        poller.register(ended, select.POLLIN)
    status = None
    while status is None:
        for fd, _ in poller.poll(None if ended is not None else 50):
            stream = by_fd.get(fd)
            if stream is None:
                continue
            data = os.read(fd, CHUNK)
            if data:
                stream.take(data, marks)
            else:
                poller.unregister(fd)
                del by_fd[fd]
        pid, status = os.waitpid(child, os.WNOHANG)
        if pid == 0:
            status = None
    # What the loader wrote before it ended is in the pipes still.
    for stream in by_fd.values():
        os.set_blocking(stream.fd, False)
        try:
            data = os.read(stream.fd, CHUNK)
            while data:
                stream.take(data, marks)
                data = os.read(stream.fd, CHUNK)
        except BlockingIOError:
            pass
    for stream in streams:
        stream.finish(marks)

    killed_by = os.WTERMSIG(status) if os.WIFSIGNALED(status) else 0
    code = os.WEXITSTATUS(status) if os.WIFEXITED(status) else 0
    result, said = judge(name, killed_by, code, marks)
    if said:
        # On a line of its own, after the program's last one.
        apart = "" if streams[-1].line_ended else "\n"
        sys.stderr.write("%swine-run: %s\n" % (apart, said))
    return result


if __name__ == "__main__":
    sys.exit(main(sys.argv))
