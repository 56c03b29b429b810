"""A real 80x25 terminal for end-to-end tests: the letter runs in tmux.

Each Terminal has its own tmux server (a socket of its own), so tests can run
side by side, and is torn down when the test ends. The screen is read back with
its colours, parsed as one stream of SGR codes and text.
"""

import os
import re
import shutil
import subprocess
import tempfile
import time

# The 256-colour palette entries the letter uses for the sixteen PC colours.
PC_TO_256 = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]
COLOUR_OF_256 = {index: pc for pc, index in enumerate(PC_TO_256)}
NAMES = ["Black", "Blue", "Green", "Cyan", "Red", "Magenta", "Brown", "LightGray", "DarkGray",
         "LightBlue", "LightGreen", "LightCyan", "LightRed", "LightMagenta", "Yellow", "White"]


class Cell:
    __slots__ = ("ch", "fg", "bg", "blink")

    def __init__(self, ch, fg, bg, blink):
        self.ch, self.fg, self.bg, self.blink = ch, fg, bg, blink

    def colour(self):
        """The PC colour name of the foreground, or the raw value."""
        pc = COLOUR_OF_256.get(self.fg)
        return NAMES[pc] if pc is not None else self.fg


SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def parse_capture(text, columns=80):
    """Rows of Cells from `tmux capture-pane -p -e -N` output."""
    fg, bg, blink = None, None, False
    rows = []
    for line in text.split("\n"):
        row = []
        pos = 0
        while pos < len(line):
            m = SGR.match(line, pos)
            if m:
                params = [p for p in re.split("[;:]", m.group(1))] if m.group(1) else ["0"]
                i = 0
                while i < len(params):
                    p = int(params[i] or 0)
                    if p == 0:
                        fg, bg, blink = None, None, False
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
            row.append(Cell(line[pos], fg, bg, blink))
            pos += 1
        while len(row) < columns:
            row.append(Cell(" ", fg, bg, blink))
        rows.append(row)
    return rows


class Terminal:
    """One tmux server with one 80x25 window running `command`."""

    def __init__(self, command, columns=80, rows=25, cwd=None, term="tmux-256color", env=None):
        if shutil.which("tmux") is None:
            raise RuntimeError("tmux is not installed")
        self.socket = "letter-e2e-%d-%d" % (os.getpid(), id(self))
        self.dir = tempfile.mkdtemp(prefix="letter-e2e-")
        self.status_file = os.path.join(self.dir, "status")
        self.columns, self.rows = columns, rows
        # The shell in the pane records the exit status and the terminal's
        # modes before and after, then stays so the last screen can be read.
        script = (
            "stty -g > {d}/stty-before; {cmd}; echo $? > {d}/status.tmp; "
            "stty -g > {d}/stty-after; mv {d}/status.tmp {d}/status; exec sleep 600"
        ).format(d=self.dir, cmd=command)
        environment = dict(os.environ, LANG="C.UTF-8", TERM=term)
        environment.pop("TMUX", None)
        if env:
            environment.update(env)
        self.tmux("new-session", "-d", "-x", str(columns), "-y", str(rows),
                  "-c", cwd or os.getcwd(), "env TERM=%s bash --norc --noprofile -c %s"
                  % (term, _quote(script)), environment=environment)
        self.tmux("set-option", "-g", "status", "off")

    def tmux(self, *args, environment=None):
        return subprocess.run(["tmux", "-u", "-L", self.socket] + list(args), check=True,
                              capture_output=True, text=True, env=environment).stdout

    def send(self, *keys):
        self.tmux("send-keys", *keys)

    def type(self, text):
        self.tmux("send-keys", "-l", text)

    def capture(self):
        return parse_capture(self.tmux("capture-pane", "-p", "-e", "-N"), self.columns)[: self.rows]

    def text(self):
        return [line.rstrip() for line in self.tmux("capture-pane", "-p").split("\n")][: self.rows]

    def cursor(self):
        x, y = self.tmux("display-message", "-p", "#{cursor_x} #{cursor_y}").split()
        return int(y), int(x)

    def wait_for(self, predicate, timeout=10.0, what="the screen"):
        deadline = time.time() + timeout
        while True:
            lines = self.text()
            if predicate(lines):
                return lines
            if time.time() > deadline:
                raise AssertionError("timed out waiting for %s; screen:\n%s" % (what, "\n".join(lines)))
            time.sleep(0.05)

    def wait_for_text(self, row, text, timeout=10.0):
        """Waits until screen row `row` (from 1) starts with `text`."""
        return self.wait_for(lambda lines: lines[row - 1].startswith(text), timeout,
                             "row %d to read %r" % (row, text))

    def exit_status(self, timeout=10.0):
        deadline = time.time() + timeout
        while not os.path.exists(self.status_file):
            if time.time() > deadline:
                raise AssertionError("the letter did not end; screen:\n" + "\n".join(self.text()))
            time.sleep(0.05)
        with open(self.status_file) as f:
            return int(f.read())

    def modes_restored(self):
        with open(os.path.join(self.dir, "stty-before")) as before, \
                open(os.path.join(self.dir, "stty-after")) as after:
            return before.read() == after.read()

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def letter_binary():
    path = os.environ.get("LETTER_BINARY")
    if not path or not os.path.exists(path):
        raise RuntimeError("set LETTER_BINARY to the built letter")
    return os.path.abspath(path)
