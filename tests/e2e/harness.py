"""What the end-to-end tests share: fixture disks, a tmux server of their own
for each test, and waiting for the screen with a deadline instead of sleeps."""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--letter", required=True, help="the program under test")
    parser.add_argument("--source", required=True, help="the source tree, for the data file names")
    return parser.parse_args()


def data_file_names(source):
    """The 75 names the sections open, as they are written there."""
    names = []
    folder = os.path.join(source, "src", "reader", "sections")
    for unit in sorted(os.listdir(folder)):
        with open(os.path.join(folder, unit), encoding="utf-8") as text:
            names += re.findall(r'"a:\\\\([A-Za-z0-9]+\.dat)"', text.read())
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


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(predicate, what, timeout=10.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


# What runs in the pane around the program, as a job-control shell would run
# it: the terminal's modes before and after, the program in a process group
# of its own that holds the terminal (so that a stop from outside can stop
# it), its pid, and its exit status in the shell's form once it has ended.
# The pane stays open afterwards so that its last screen can be looked at.
RUNNER = r"""
import os, signal, subprocess, sys, time
disk, work, letter = sys.argv[1:4]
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
    os.execv(letter, [letter])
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
    """One program run in a pane of a tmux server of its own."""

    started = 0

    def __init__(self, name, letter, disk, columns=80, rows=25, term=None):
        # A new server each time: one that is still going away must not be
        # met by the next.
        Pane.started += 1
        self.socket = "letter-e2e-%s-%d-%d" % (name, os.getpid(), Pane.started)
        self.work = tempfile.mkdtemp(prefix="letter-e2e-%s-" % name)
        runner = os.path.join(self.work, "runner.py")
        with open(runner, "w") as file:
            file.write(RUNNER)
        self.env = dict(os.environ, LANG="C.UTF-8")
        self.env.pop("TMUX", None)
        command = "%s %s %s %s %s" % (sys.executable, runner, disk, self.work, os.path.abspath(letter))
        if term is not None:
            command = "TERM=%s %s" % (term, command)
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(columns), "-y", str(rows), command)
        self.pid = int(wait_until(lambda: self.read("pid"), "the program to start"))

    def tmux(self, *args, check_status=True):
        result = subprocess.run(["tmux", "-u", "-L", self.socket] + list(args), env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
        if check_status and result.returncode != 0:
            raise Failure("tmux %s: %s" % (" ".join(args), result.stderr.decode(errors="replace")))
        return result.stdout.decode("utf-8", errors="replace")

    def read(self, name):
        try:
            with open(os.path.join(self.work, name)) as file:
                text = file.read()
            return text.strip() or None
        except FileNotFoundError:
            return None

    def screen(self, escapes=False):
        args = ["capture-pane", "-p", "-N"] + (["-e"] if escapes else [])
        return self.tmux(*args)

    def wait_for(self, text, timeout=10.0):
        try:
            return wait_until(lambda: text in self.screen(), repr(text), timeout)
        except Failure:
            raise Failure("timed out waiting for %r; the pane shows:\n%s" % (text, self.screen()))

    def send(self, *keys):
        self.tmux("send-keys", *keys)

    def type(self, text):
        self.tmux("send-keys", "-l", text)

    def enter(self, count=1):
        for _ in range(count):
            self.tmux("send-keys", "Enter")

    def display(self, form):
        return self.tmux("display-message", "-p", form).strip()

    def tty(self):
        return self.display("#{pane_tty}")

    def modes(self):
        """The pane terminal's modes now, as `stty -g` gives them."""
        return subprocess.run(["stty", "-F", self.tty(), "-g"], capture_output=True, text=True,
                              check=True).stdout.strip()

    def alive(self):
        try:
            with open("/proc/%d/stat" % self.pid) as file:
                state = file.read().rsplit(")", 1)[1].split()[0]
            return state != "Z"
        except FileNotFoundError:
            return False

    def state(self):
        with open("/proc/%d/stat" % self.pid) as file:
            return file.read().rsplit(")", 1)[1].split()[0]

    def status(self, timeout=10.0):
        """The exit status the wrapper saw, once the program has ended."""
        return int(wait_until(lambda: self.read("status"), "the program to end", timeout))

    def expect_modes_restored(self):
        before, after = self.read("before"), self.read("after")
        check(before is not None and before == after,
              "terminal modes changed:\nbefore %s\nafter  %s" % (before, after))

    def close(self):
        if self.alive():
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


def through_introduction(pane):
    """From the start to the main menu."""
    for _ in range(3):
        pane.wait_for("---- Press Enter ----")
        before = pane.screen()
        pane.enter()
        wait_until(lambda: pane.screen() != before, "the next introduction screen")
    pane.wait_for("What is your choice?")


def main(test, tmux=True):
    """Runs `test(args, scratch)` and turns its outcome into an exit code."""
    if tmux and shutil.which("tmux") is None:
        print("tmux is not installed")
        sys.exit(SKIP)
    args = arguments()
    scratch = tempfile.mkdtemp(prefix="letter-e2e-")
    try:
        test(args, scratch)
    except Failure as failure:
        print("FAIL:", failure)
        sys.exit(1)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("ok")
