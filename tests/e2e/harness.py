"""What the end-to-end tests share: the letter in a tmux pane of its own,
its screen read back with colours, fixture disks, waits with a deadline
instead of sleeps, and a runner that turns a module of tests into CTest's
exit codes."""

import argparse
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests
FOOTER = "---- Press Enter ----"
PROMPT = "What is your choice?"
MAIN_HEADER = "-------------------------  MAIN MENU  -----------------------------"
# What the row below the screen says while the letter waits, where there is one.
HINT_CHOICE = "Type the number of your choice, then press Enter.  Ctrl-C leaves the letter."
HINT_ENTER = "Press Enter to go on."

# The 256-colour palette entries the letter uses for the sixteen PC colours.
PC_TO_256 = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]
COLOUR_OF_256 = {index: pc for pc, index in enumerate(PC_TO_256)}
NAMES = ["Black", "Blue", "Green", "Cyan", "Red", "Magenta", "Brown", "LightGray", "DarkGray",
         "LightBlue", "LightGreen", "LightCyan", "LightRed", "LightMagenta", "Yellow", "White"]


# How many times longer than on a quiet machine anything may take: the
# sanitizer build runs several times slower (CMake sets
# LETTER_E2E_BUILD_PATIENCE for it), and a machine may be slower still (its
# user sets LETTER_E2E_PATIENCE). Every limit below is multiplied by both; a
# wait ends as soon as what it waits for is there, so the limits are
# generous and cost nothing when all goes well.
PATIENCE = float(os.environ.get("LETTER_E2E_BUILD_PATIENCE", "1")) * float(os.environ.get("LETTER_E2E_PATIENCE", "1"))
WAIT = 30.0  # seconds, on a quiet machine, for anything the letter is to show or do


def limit(seconds):
    """`seconds` on a quiet machine, as long as this build on this machine may take."""
    return seconds * PATIENCE


def wait_until(predicate, what, timeout=WAIT, interval=0.05):
    """The first true value of `predicate`; an assertion fails once `timeout`
    (scaled by limit) has passed."""
    deadline = time.monotonic() + limit(timeout)
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


def process_state(pid):
    """The state letter of /proc/<pid>/stat ("S", "T", "Z", ...), or None
    once the process is gone."""
    fields = stat_fields(pid)
    return fields[0] if fields else None


def stat_fields(pid):
    """/proc/<pid>/stat after the command name, which may hold spaces."""
    try:
        with open("/proc/%d/stat" % pid) as file:
            return file.read().rsplit(")", 1)[1].split()
    except FileNotFoundError:
        return None


# --- fixture disks ---------------------------------------------------------

_names = {}


def data_file_names(program):
    """The 75 names the menus open, as the letter's own tables give them:
    `program` prints them one a line."""
    if program not in _names:
        run = subprocess.run([program], capture_output=True, text=True, check=True)
        _names[program] = run.stdout.split()
    names = _names[program]
    assert len(names) == 75, names
    return names


def make_disk(folder, names, contents=None):
    """A drive A with every data file; each names itself unless `contents`
    gives its bytes."""
    os.makedirs(folder, exist_ok=True)
    contents = contents or {}
    for name in names:
        with open(os.path.join(folder, name), "wb") as file:
            file.write(contents.get(name, name.encode() + b"\r\n"))
    return folder


def project_version(source):
    """The version the build gives the program, from its CMake project."""
    with open(os.path.join(source, "CMakeLists.txt")) as file:
        return re.search(r"project\(letter VERSION ([0-9.]+)", file.read()).group(1)


# What the desktop is given besides the programs: the menu entry, the
# AppStream data under the default ID, and the icon at each size.
DESKTOP_FILES = {"share/applications/letter.desktop", "share/metainfo/org.example.letter.metainfo.xml",
                 "share/icons/hicolor/scalable/apps/letter.svg", "share/icons/hicolor/48x48/apps/letter.png",
                 "share/icons/hicolor/128x128/apps/letter.png"}


def installed_files(prefix, disk_names, page=True):
    """Every file an install puts under `prefix` (such as "usr"), by its path
    below the install's root: the programs, their manual pages, the sample
    disk of `disk_names`, the copyright file and the changelog, the desktop's
    files, and with `page` the page letter-page writes from."""
    files = {"games/letter", "games/letter-check", "games/letter-page", "share/man/man6/letter.6.gz",
             "share/man/man6/letter-check.6.gz", "share/man/man6/letter-page.6.gz", "share/doc/letter/copyright",
             "share/doc/letter/changelog.gz"}
    if page:
        files.add("share/games/letter/letter.html")
    files |= DESKTOP_FILES
    files |= {"share/games/letter/disk/" + name for name in disk_names}
    return {prefix + "/" + name for name in files}


def copy_working_tree(source, destination):
    """The source tree as a fresh clone of it would be if everything in it were
    committed: tracked and new files as they are now, nothing that git ignores
    (build folders, node_modules). A tree that is not a git checkout is copied
    without those folders."""
    listed = None
    if shutil.which("git"):
        done = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                              capture_output=True)
        if done.returncode == 0:
            listed = [name for name in done.stdout.decode().split("\0") if name]
    if listed is None:
        shutil.copytree(source, destination, symlinks=True,
                        ignore=shutil.ignore_patterns("build", "node_modules", ".git"))
        return destination
    for name in listed:
        path = os.path.join(source, name)
        if not os.path.lexists(path):
            continue  # deleted and not yet committed
        target = os.path.join(destination, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.islink(path):
            os.symlink(os.readlink(path), target)
        else:
            shutil.copy2(path, target)
    return destination


# --- the screen with its colours -------------------------------------------

class Cell:
    __slots__ = ("ch", "fg", "bg", "blink", "marks")

    def __init__(self, ch, fg, bg, blink, marks=frozenset()):
        self.ch, self.fg, self.bg, self.blink = ch, fg, bg, blink
        self.marks = marks  # of "bold", "underline", "reverse": how a terminal without colours tells them

    def colour(self):
        """The PC colour name of the foreground, or the raw value."""
        pc = COLOUR_OF_256.get(self.fg)
        return NAMES[pc] if pc is not None else self.fg


SGR = re.compile(r"\x1b\[([0-9;:]*)m")
MARKS = {1: "bold", 4: "underline", 7: "reverse"}
MARKS_OFF = {22: "bold", 24: "underline", 27: "reverse"}


def parse_capture(text, columns=80):
    """Rows of Cells from `tmux capture-pane -p -e -N` output: one stream of
    SGR codes and text, so a colour set on one row holds on the next."""
    fg, bg, blink, marks = None, None, False, frozenset()
    rows = []
    for line in text.split("\n"):
        row = []
        pos = 0
        while pos < len(line):
            m = SGR.match(line, pos)
            if m:
                params = re.split("[;:]", m.group(1)) if m.group(1) else ["0"]
                i = 0
                while i < len(params):
                    p = int(params[i] or 0)
                    if p == 0:
                        fg, bg, blink, marks = None, None, False, frozenset()
                    elif p in MARKS:
                        marks = marks | {MARKS[p]}
                    elif p in MARKS_OFF:
                        marks = marks - {MARKS_OFF[p]}
                    elif p == 5:
                        blink = True
                    elif p == 25:
                        blink = False
                    elif p == 39:
                        fg = None
                    elif p == 49:
                        bg = None
                    elif p in (38, 48) and i + 2 < len(params) and params[i + 1] == "5":
                        if p == 38:
                            fg = int(params[i + 2])
                        else:
                            bg = int(params[i + 2])
                        i += 2
                    elif 30 <= p <= 37:
                        fg = p - 30
                    elif 90 <= p <= 97:
                        fg = p - 90 + 8
                    elif 40 <= p <= 47:
                        bg = p - 40
                    i += 1
                pos = m.end()
                continue
            row.append(Cell(line[pos], fg, bg, blink, marks))
            pos += 1
        while len(row) < columns:
            row.append(Cell(" ", fg, bg, blink, marks))
        rows.append(row)
    return rows


# --- the letter in a tmux pane ---------------------------------------------

# What runs in the pane around the program, as a job-control shell would run
# it: the terminal's modes before and after, the program in a process group
# of its own that holds the terminal (so that a stop from outside can stop
# it, and Ctrl-C reaches only the program), its pid, and its exit status in
# the shell's form once it has ended. The pane stays open afterwards so that
# its last screen can be looked at.
RUNNER = r"""
import os, signal, subprocess, sys, time
disk, work, letter = sys.argv[1:4]
arguments = sys.argv[4:]
def modes(name):
    with open(os.path.join(work, name), "w") as out:
        subprocess.run(["stty", "-g"], stdout=out)
modes("before")
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.chdir(disk)
    with open(os.path.join(work, "pid.part"), "w") as out:
        out.write(str(os.getpid()))
    os.rename(os.path.join(work, "pid.part"), os.path.join(work, "pid"))
    os.execv(letter, [letter] + arguments)
_, status = os.waitpid(pid, 0)
os.tcsetpgrp(0, os.getpgrp())
code = 128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
modes("after")
with open(os.path.join(work, "status.part"), "w") as out:
    out.write(str(code))
os.rename(os.path.join(work, "status.part"), os.path.join(work, "status"))
time.sleep(600)
"""


class Pane:
    """The letter on drive A `disk`, in the one pane of a tmux server of its
    own, so that tests can run side by side."""

    started = 0

    def __init__(self, letter, disk, columns=80, rows=25, term="tmux-256color", name="pane", env=None,
                 arguments=()):
        # A new server each time: one that is still going away must not be
        # met by the next.
        Pane.started += 1
        self.socket = "letter-e2e-%s-%d-%d" % (name, os.getpid(), Pane.started)
        self.work = tempfile.mkdtemp(prefix="letter-e2e-%s-" % name)
        self.pid = None
        runner = os.path.join(self.work, "runner.py")
        with open(runner, "w") as file:
            file.write(RUNNER)
        self.env = dict(os.environ, LANG="C.UTF-8")
        self.env.pop("TMUX", None)
        # `env`: more of the program's environment, such as TERMINFO.
        assignments = "".join("%s=%s " % (key, shlex.quote(value)) for key, value in (env or {}).items())
        command = "TERM=%s %s%s %s %s %s %s" % (term, assignments, sys.executable, runner, disk, self.work,
                                                os.path.abspath(letter))
        command += "".join(" " + shlex.quote(argument) for argument in arguments)
        try:
            self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(columns), "-y", str(rows), command)
            self.tmux("set-option", "-g", "status", "off")
            self.pid = int(wait_until(lambda: self.read("pid"), "the program to start"))
        except BaseException:
            self.close()
            raise

    def tmux(self, *args, check_status=True):
        result = subprocess.run(["tmux", "-u", "-L", self.socket] + list(args), env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=limit(WAIT))
        if check_status and result.returncode != 0:
            raise AssertionError("tmux %s: %s" % (" ".join(args), result.stderr.decode(errors="replace")))
        return result.stdout.decode("utf-8", errors="replace")

    def read(self, name):
        """A file the runner wrote, or None while it is not there."""
        try:
            with open(os.path.join(self.work, name)) as file:
                text = file.read()
            return text.strip() or None
        except FileNotFoundError:
            return None

    # What the pane shows.

    def screen(self, escapes=False):
        """The whole pane as text, trailing blanks kept."""
        return self.tmux(*(["capture-pane", "-p", "-N"] + (["-e"] if escapes else [])))

    def lines(self):
        """One string per row, without trailing blanks."""
        height = int(self.display("#{pane_height}"))
        return [line.rstrip() for line in self.screen().split("\n")][:height]

    def logical_lines(self):
        """The lines as they were written, a line that wrapped onto the next
        row joined again, without trailing blanks."""
        return [line.rstrip() for line in self.tmux("capture-pane", "-p", "-J").split("\n")]

    def cells(self):
        """Rows of Cells, with their colours."""
        height, width = map(int, self.display("#{pane_height} #{pane_width}").split())
        return parse_capture(self.screen(escapes=True), width)[:height]

    def cursor(self):
        """(row, column), from 0."""
        x, y = self.display("#{cursor_x} #{cursor_y}").split()
        return int(y), int(x)

    def display(self, form):
        return self.tmux("display-message", "-p", form).strip()

    def wait_for(self, expected, row=None, timeout=WAIT, what=None):
        """The lines once the screen shows `expected`: text anywhere on it,
        text that starts row `row` (from 1), or a predicate of the lines."""
        if callable(expected):
            test, what = expected, what or "the screen"
        elif row is None:
            test, what = (lambda lines: expected in "\n".join(lines)), what or repr(expected)
        else:
            test = lambda lines: len(lines) >= row and lines[row - 1].startswith(expected)
            what = what or "row %d to read %r" % (row, expected)
        deadline = time.monotonic() + limit(timeout)
        while True:
            lines = self.lines()
            if test(lines):
                return lines
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s; the pane shows:\n%s" % (what, "\n".join(lines)))
            time.sleep(0.05)

    # Keys.

    def send(self, *keys):
        self.tmux("send-keys", *keys)

    def type(self, text):
        self.tmux("send-keys", "-l", text)

    def enter(self, count=1):
        for _ in range(count):
            self.tmux("send-keys", "Enter")

    def answer(self, text, expected=None, row=None, timeout=WAIT):
        """Types `text` and Enter, then waits as wait_for does for `expected`."""
        self.type(text)
        self.enter()
        if expected is not None:
            return self.wait_for(expected, row, timeout)
        return None

    def through_introduction(self):
        """From the start to the main menu, one screen of the introduction at
        a time: each is told by where its footer stands, the last by the
        signature above it."""
        self.wait_for(FOOTER, row=22)
        self.enter()
        self.wait_for(FOOTER, row=24)
        self.enter()
        self.wait_for(lambda lines: len(lines) > 21 and lines[21].strip() == "Bren", what="the signature")
        self.enter()
        self.wait_for(MAIN_HEADER, row=1)
        return self.wait_for(PROMPT, row=11)

    def open_first_story(self):
        """From the main menu to the first story of the first section: its
        number is typed, and what it shows is left to the caller to wait for."""
        self.answer("1", "12:")
        self.answer("1")

    # The program and its terminal.

    def tty(self):
        return self.display("#{pane_tty}")

    def modes(self):
        """The pane terminal's modes now, as `stty -g` gives them."""
        return subprocess.run(["stty", "-F", self.tty(), "-g"], capture_output=True, text=True,
                              check=True).stdout.strip()

    def modes_before(self):
        return self.read("before")

    def modes_after(self):
        """The modes once the program has ended, or None while it runs."""
        return self.read("after") if self.read("status") else None

    def state(self):
        return process_state(self.pid)

    def alive(self):
        return self.state() not in (None, "Z")

    def status(self, timeout=WAIT):
        """The exit status the runner saw, once the program has ended."""
        try:
            return int(wait_until(lambda: self.read("status"), "the program to end", timeout))
        except AssertionError:
            raise AssertionError("the letter did not end; the pane shows:\n" + self.screen())

    def close(self):
        if self.pid is not None and self.alive():
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.tmux("kill-server", check_status=False)
        shutil.rmtree(self.work, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class ShellPane(Pane):
    """`command` run by a shell in a tmux pane, as typed at a prompt: the
    shell, what it starts and the letter all in the terminal's one
    foreground group, so that a signal the terminal raised would reach them
    all. The terminal's modes are read before and after it, then its status
    is written."""

    def __init__(self, command, name):
        Pane.started += 1
        self.socket = "letter-e2e-%s-%d-%d" % (name, os.getpid(), Pane.started)
        self.work = tempfile.mkdtemp(prefix="letter-e2e-%s-" % name)
        self.pid = None
        self.env = dict(os.environ, LANG="C.UTF-8", TERM="tmux-256color")
        self.env.pop("TMUX", None)
        work = shlex.quote(self.work)
        script = ("stty -a > %s/before; %s; code=$?; stty -a > %s/after; echo $code > %s/status; "
                  "echo \"after $code\"; sleep 600") % (work, command, work, work)
        try:
            self.tmux("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "sh -c " + shlex.quote(script))
            self.tmux("set-option", "-g", "status", "off")
        except BaseException:
            self.close()
            raise


# --- test cases and the runner ---------------------------------------------

class Case(unittest.TestCase):
    """A test of the built letter; `main` sets where it and the source are."""

    letter = None
    data_files = None  # the program that lists the data file names
    source = None
    needs = ()  # the programs the test runs; it is skipped without them

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        missing = [program for program in cls.needs if shutil.which(program) is None]
        if missing:
            raise unittest.SkipTest(" and ".join(missing) + " not installed")

    def scratch(self):
        """A folder of this test's own, removed when it ends."""
        folder = tempfile.mkdtemp(prefix="letter-e2e-")
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    @classmethod
    def class_scratch(cls, what):
        """A folder for the tests of the class, removed after the last of them
        or when setUpClass fails."""
        folder = tempfile.mkdtemp(prefix="letter-%s-" % what)
        cls.addClassCleanup(shutil.rmtree, folder, True)
        return folder

    def disk(self, contents=None):
        """A drive A with all the data files, as make_disk writes them."""
        return make_disk(os.path.join(self.scratch(), "disk"), data_file_names(self.data_files), contents)

    def sample_disk(self, fixture=None):
        """A copy of the sample disk; with `fixture`, the files of
        tests/fixtures/FIXTURE take the place of those of the same name,
        whatever their case."""
        folder = os.path.join(self.scratch(), "sample")
        shutil.copytree(os.path.join(self.source, "disk"), folder)
        if fixture:
            given = os.path.join(self.source, "tests", "fixtures", fixture)
            on_disk = {name.lower(): name for name in os.listdir(folder)}
            for name in os.listdir(given):
                if name.lower() in on_disk:
                    os.remove(os.path.join(folder, on_disk[name.lower()]))
                shutil.copy(os.path.join(given, name), folder)
        return folder

    def lone_letter(self):
        """A copy of the letter in a folder of its own: a program with no
        sample disk beside it, so that its drive A is the folder it is
        started in when that holds none of the letter's files."""
        folder = os.path.join(self.scratch(), "bin")
        os.makedirs(folder)
        copy = os.path.join(folder, "letter")
        shutil.copy2(self.letter, copy)
        return copy

    def pane(self, disk, **options):
        """The letter in tmux, closed when the test ends."""
        pane = Pane(self.letter, disk, **options)
        self.addCleanup(pane.close)
        return pane

    def assertModesRestored(self, pane):
        before, after = pane.modes_before(), pane.modes_after()
        self.assertIsNotNone(before, "the terminal's modes were not read before the letter")
        self.assertEqual(after, before, "the terminal's modes changed")


class TmuxCase(Case):
    """A test that runs the letter in tmux."""

    needs = ("tmux",)


# The reasons of the skips that no set-up of the machine can undo (who runs
# the tests, what they must leave alone); see not_here.
_accepted_skips = set()


def not_here(reason):
    """A SkipTest for what only the one who runs the tests decides, such as
    running them as root; CI accepts these. Any other skip says that a tool
    or a right is missing, which tools/setup gives a machine for tests."""
    _accepted_skips.add(reason)
    return unittest.SkipTest(reason)


def under_ci():
    return bool(os.environ.get("CI"))


def main():
    """Runs the tests of the calling module: exit 0 when they pass, 1 when
    one fails, SKIP when every one was skipped. Under CI a skip other than
    not_here's fails, so that a test that cannot run is seen. Arguments other
    than --letter, --data-files and --source go to unittest (-v, -k PATTERN,
    a test's name)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--letter", required=True, help="the program under test")
    parser.add_argument("--data-files", help="the program that lists the data file names "
                        "(default: tests/letter_data_files beside the letter)")
    parser.add_argument("--source", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."),
                        help="the source tree: the sample disk")
    args, rest = parser.parse_known_args()
    Case.letter = os.path.abspath(args.letter)
    Case.data_files = os.path.abspath(args.data_files or
                                      os.path.join(os.path.dirname(Case.letter), "tests", "letter_data_files"))
    Case.source = os.path.abspath(args.source)
    program = unittest.main(module="__main__", argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
    result = program.result
    unexpected = [(test, reason) for test, reason in result.skipped if reason not in _accepted_skips]
    for test, reason in result.skipped:
        print("skipped %s: %s" % (test.id(), reason), file=sys.stderr)
    if not result.wasSuccessful():
        sys.exit(1)
    if unexpected and under_ci():
        print("under CI every test must run; %d skipped (above)" % len(unexpected), file=sys.stderr)
        sys.exit(1)
    skipped = len(result.skipped)
    sys.exit(SKIP if result.testsRun == 0 or skipped == result.testsRun else 0)
