"""SIGTERM, SIGHUP and SIGINT from outside while the letter waits at a menu,
at a page wait and at a footer: it ends at once, as the signal says, and the
terminal's modes are exactly what they were before it started. Ctrl-C is a
key that ends the letter alone, never the shell's job around it, even while
the letter is busy or its terminal takes no output."""

import os
import pty
import resource
import select
import shlex
import signal
import subprocess
import termios
import threading
import time

from harness import FOOTER, PROMPT, WAIT, Case, Pane, ShellPane, TmuxCase, limit, main, wait_until

# What the shell sees: killed by the signal, or for Ctrl-C the Ctrl-Break
# exit code.
EXPECTED = {signal.SIGTERM: 128 + signal.SIGTERM, signal.SIGHUP: 128 + signal.SIGHUP, signal.SIGINT: 255}


class Signals(TmuxCase):
    def setUp(self):
        quotes = b"".join(b"quote %d\r\n" % n for n in range(1, 41))
        self.drive = self.disk({"AC.dat": quotes})

    def each_signal(self, place):
        """Every signal in turn, at the wait `place` brings a new letter to."""
        for number, status in EXPECTED.items():
            with self.subTest(signal.Signals(number).name), \
                    Pane(self.letter, self.drive, name="signals") as pane:
                pane.through_introduction()
                place(pane)
                sent = time.monotonic()
                os.kill(pane.pid, number)
                got = pane.status()
                took = time.monotonic() - sent
                self.assertEqual(got, status, "exit status")
                self.assertLess(took, 3, "took %.1fs to end" % took)
                self.assertModesRestored(pane)
                if number == signal.SIGINT:
                    self.assertIn("^C", pane.screen(), "no ^C on the screen")

    def test_at_menu(self):
        self.each_signal(lambda pane: None)

    def test_at_page_wait(self):
        def place(pane):
            pane.answer("4", PROMPT)
            pane.answer("1", "quote 23")
        self.each_signal(place)

    def test_at_footer(self):
        def place(pane):
            pane.open_first_story()
            pane.wait_for(FOOTER)
        self.each_signal(place)


class CtrlC(TmuxCase):
    """Ctrl-C is read as the letter's own key: Ctrl-Break, "^C", exit 255."""

    needs = ("tmux", "make")

    def setUp(self):
        self.drive = self.disk()

    def shell(self, command, name):
        pane = ShellPane(command, name)
        self.addCleanup(pane.close)
        pane.through_introduction()
        pane.send("C-c")
        return pane

    def after_the_letter(self, pane, status):
        """The shell's next line follows the letter's last one, "^C", with
        nothing between them."""
        self.assertEqual(int(wait_until(lambda: pane.read("status"), "the command to end")), status)
        lines = pane.wait_for("after %d" % status)
        row = next(i for i, line in enumerate(lines) if line.startswith("after"))
        self.assertTrue(lines[row - 1].endswith(PROMPT + " ^C"), "\n".join(lines))
        self.assertEqual(pane.read("after"), pane.read("before"), "stty -a differs")
        return lines

    def test_a_shell_goes_on_after_it(self):
        pane = self.shell("%s %s" % (shlex.quote(self.letter), shlex.quote(self.drive)), "shell")
        self.after_the_letter(pane, 255)

    def test_make_run_ends_well(self):
        # The project's own `make run`, with the letter under test as the one
        # it has built; none of the make that runs the tests is passed on.
        command = "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory -C %s -o letter run BUILD=%s" % (
            shlex.quote(self.source), shlex.quote(os.path.dirname(self.letter)))
        pane = self.shell(command, "make")
        lines = self.after_the_letter(pane, 0)
        self.assertNotIn("make", "\n".join(lines).lower().replace("make run", ""), "make said something")

    def test_during_a_story_of_a_gigabyte(self):
        story = os.path.join(self.drive, "newspapr.dat")
        with open(story, "wb") as file:
            file.truncate(1 << 30)  # sparse: NULs, blanks on the screen, that cost no disk
        pane = self.pane(self.drive, name="bigctrlc")
        pane.through_introduction()
        pane.open_first_story()
        pane.wait_for(lambda lines: PROMPT not in "\n".join(lines), what="the story")
        wait_until(lambda: pane.state() == "R", "the letter busy with the story")
        sent = time.monotonic()
        pane.send("C-c")
        self.assertEqual(pane.status(timeout=5), 255)
        took = time.monotonic() - sent
        self.assertLess(took, 1.0, "took %.2fs to end" % took)
        pane.wait_for("^C")
        self.assertModesRestored(pane)

    def test_while_the_terminal_takes_no_output(self):
        pane = self.pane(self.drive, name="stallctrlc")
        pane.through_introduction()
        terminal = os.open(pane.tty(), os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, terminal)
        termios.tcflow(terminal, termios.TCOOFF)
        self.addCleanup(termios.tcflow, terminal, termios.TCOON)
        # The echo of the 1 is a frame the terminal cannot take: the letter
        # waits in the poll of its output (three descriptors: the terminal,
        # the signals' pipe and the keys), not in the key wait's (two).
        pane.type("1")

        def waits_on_output():
            try:
                with open("/proc/%d/syscall" % pane.pid) as call:
                    fields = call.read().split()
            except OSError:
                return False
            return len(fields) > 2 and fields[2] == "0x3"
        wait_until(waits_on_output, "a blocked write")
        sent = time.monotonic()
        pane.send("C-c")
        self.assertEqual(pane.status(timeout=5), 255)
        took = time.monotonic() - sent
        self.assertLess(took, 1.0, "took %.2fs to end" % took)
        termios.tcflow(terminal, termios.TCOON)
        self.assertModesRestored(pane)


class ABlockedRead(TmuxCase):
    """A data file whose read sleeps until something comes that never does:
    a link to the kernel's trace pipe, a regular file that stays empty while
    nothing is traced (as /proc/kmsg is one while the kernel says nothing)."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("mounting tracefs needs root")
        self.pipes = self.scratch()
        if subprocess.run(["mount", "-t", "tracefs", "nodev", self.pipes], capture_output=True).returncode != 0:
            self.skipTest("tracefs cannot be mounted here")
        self.addCleanup(subprocess.run, ["umount", "-l", self.pipes], capture_output=True)
        # The kernel lets one reader at a time open a trace pipe, and another
        # run of these tests may hold the main one: an instance of our own.
        traced = os.path.join(self.pipes, "instances", "letter-%d" % os.getpid())
        try:
            os.mkdir(traced)
            self.addCleanup(os.rmdir, traced)
        except OSError:
            traced = self.pipes
        self.drive = self.disk()
        story = os.path.join(self.drive, "newspapr.dat")
        os.remove(story)
        os.symlink(os.path.join(traced, "trace_pipe"), story)

    def test_gives_way_to_a_signal(self):
        # Ctrl-C typed (None) is a key, which nothing reads while the read
        # waits unless the wait is woken now and then to look for it.
        for number, status in list(EXPECTED.items()) + [(None, 255)]:
            with self.subTest(signal.Signals(number).name if number else "Ctrl-C"), \
                    Pane(self.letter, self.drive, name="blockedread") as pane:
                pane.through_introduction()
                pane.open_first_story()

                def reading():
                    try:
                        held = [os.readlink("/proc/%d/fd/%s" % (pane.pid, fd))
                                for fd in os.listdir("/proc/%d/fd" % pane.pid)]
                    except OSError:
                        return False
                    return pane.state() == "S" and any(path.endswith("trace_pipe") for path in held)
                wait_until(reading, "the read of the story to wait")
                sent = time.monotonic()
                if number:
                    os.kill(pane.pid, number)
                else:
                    pane.send("C-c")
                self.assertEqual(pane.status(timeout=5), status, "exit status")
                took = time.monotonic() - sent
                self.assertLess(took, 1.0, "took %.2fs to end" % took)
                self.assertModesRestored(pane)
                if number is None:
                    self.assertIn("^C", pane.screen(), "no ^C on the screen")


# Signals whose default ends a process and that the letter does not act on
# itself: each must put the terminal back, then end it as the signal would.
ENDING = ("SIGQUIT", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGABRT", "SIGPIPE", "SIGXCPU", "SIGXFSZ", "SIGVTALRM",
          "SIGPROF")


class OnAPty:
    """The letter under `sh -c`, a parent without job control, on a
    pseudo-terminal of the test's own, with or without a reader."""

    def __init__(self, letter, disk, read=True):
        self.master, self.slave = pty.openpty()
        self.tty = os.ttyname(self.slave)
        self.before = self.modes()
        env = dict(os.environ, LANG="C.UTF-8", TERM="xterm-256color")
        self.shell = subprocess.Popen(["sh", "-c", '"$0"; echo "status $?" >&2', letter], cwd=disk, stdin=self.slave,
                                      stdout=self.slave, stderr=subprocess.PIPE, env=env, start_new_session=True,
                                      preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
        self.output = b""
        self.reading = read
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        while True:
            if not self.reading:
                time.sleep(0.05)
                continue
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if ready:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                self.output += chunk

    def modes(self):
        return subprocess.run(["stty", "-a", "-F", self.tty], capture_output=True, text=True, check=True).stdout

    def letter_pid(self):
        """The letter itself, the shell's child."""
        def child():
            found = subprocess.run(["pgrep", "-P", str(self.shell.pid)], capture_output=True, text=True).stdout.split()
            return int(found[0]) if found else None
        return wait_until(child, "the letter to start")

    def type(self, keys):
        os.write(self.master, keys)

    def raw(self):
        return "-icanon" in self.modes()

    def status(self):
        """What the shell said of the letter's end."""
        _, err = self.shell.communicate(timeout=limit(WAIT))
        for line in err.decode().splitlines():
            if line.startswith("status "):
                return int(line.split()[1])
        return None

    def close(self):
        if self.shell.poll() is None:
            self.shell.kill()
            self.shell.wait()
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


class SignalsOnAPty(Case):
    needs = ("pgrep", "stty")

    def setUp(self):
        self.drive = self.disk()

    @staticmethod
    def sleeping(pid):
        with open("/proc/%d/wchan" % pid) as wchan:
            return wchan.read() not in ("0", "")

    def letter_on_a_pty(self, read=True):
        terminal = OnAPty(self.letter, self.drive, read)
        self.addCleanup(terminal.close)
        terminal.letter_pid()
        wait_until(terminal.raw, "the letter's own modes")
        return terminal

    def test_every_signal_that_ends_it_puts_the_terminal_back(self):
        for name in ENDING:
            number = getattr(signal, name)
            with self.subTest(name):
                terminal = self.letter_on_a_pty()
                terminal.type(b"\r")
                wait_until(lambda: b"Press Enter" in terminal.output, "the first footer")
                os.kill(terminal.letter_pid(), number)
                self.assertEqual(terminal.status(), 128 + number, "not ended as %s ends a process" % name)
                self.assertEqual(terminal.modes(), terminal.before, "stty -a differs after " + name)

    def test_a_terminal_that_stops_reading_cannot_hold_it(self):
        # A stalled line: the terminal takes no more output (as a stalled ssh
        # link, or Ctrl-S on a terminal), so the letter's next write blocks.
        # SIGTERM, SIGHUP and SIGINT must still end it within a second.
        # Ctrl-C typed (None) is a key, which the letter must look for while
        # it waits on the terminal.
        for number, status in ((signal.SIGTERM, 128 + signal.SIGTERM), (signal.SIGHUP, 128 + signal.SIGHUP),
                               (signal.SIGINT, 255), (None, 255)):
            with self.subTest(signal.Signals(number).name if number else "Ctrl-C"):
                terminal = self.letter_on_a_pty()
                terminal.type(b"\r\r\r")
                wait_until(lambda: b"MAIN MENU" in terminal.output, "the main menu")
                termios.tcflow(terminal.slave, termios.TCOOFF)
                self.addCleanup(termios.tcflow, terminal.slave, termios.TCOON)
                terminal.type(b"1\r")
                pid = terminal.letter_pid()
                wait_until(lambda: self.sleeping(pid), "a blocked write")
                time.sleep(0.5)
                sent = time.monotonic()
                if number:
                    os.kill(pid, number)
                else:
                    terminal.type(b"\x03")
                got = terminal.status()
                took = time.monotonic() - sent
                self.assertEqual(got, status)
                self.assertLess(took, limit(1.0), "took %.2fs to end" % took)
                termios.tcflow(terminal.slave, termios.TCOON)
                self.assertEqual(terminal.modes(), terminal.before, "stty -a differs")

if __name__ == "__main__":
    main()
