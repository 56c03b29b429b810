"""The terminal under the letter: hung up, stopped and continued from
outside, resized in a storm and below 80x25, and of kinds the letter does not
know. Each time it ends at once or stays correct and readable."""

import os
import pty
import random
import select
import signal
import subprocess
import time

from harness import HINT_CHOICE, MAIN_HEADER, PROMPT, Pane, TmuxCase, main, wait_until


class Terminal(TmuxCase):
    def setUp(self):
        self.drive = self.disk()

    def ninety_nine(self, pane, what=""):
        """99 ends the letter, and the terminal is as it was."""
        pane.answer("99")
        self.assertEqual(pane.status(), 0, what + "the letter did not end on 99")
        self.assertModesRestored(pane)

    def test_hung_up_pane(self):
        # Closing the pane's terminal hangs it up under the program.
        pane = self.pane(self.drive, name="hangup")
        pane.through_introduction()
        pane.tmux("kill-server")
        wait_until(lambda: not pane.alive(), "the program to end after the hang-up")

    def test_hung_up_without_signal(self):
        # A terminal that goes away without a SIGHUP (it is nobody's controlling
        # terminal): the key wait sees the hang-up itself and must neither hang
        # nor spin.
        master, slave = pty.openpty()
        env = dict(os.environ, LANG="C.UTF-8", TERM="xterm-256color")
        child = subprocess.Popen([self.letter], cwd=self.drive, stdin=slave, stdout=slave,
                                 stderr=slave, env=env, start_new_session=True)
        os.close(slave)
        seen = b""
        deadline = time.monotonic() + 10
        try:
            while b"Press Enter" not in seen:
                self.assertLess(time.monotonic(), deadline, "the letter did not start on the pseudo-terminal")
                if select.select([master], [], [], 0.2)[0]:
                    seen += os.read(master, 65536)
        finally:
            os.close(master)
        started = time.monotonic()
        try:
            wait_until(lambda: os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT),
                       "the letter to end after the hang-up")
        except AssertionError:
            child.kill()
            child.wait()
            raise
        took = time.monotonic() - started
        _, status, usage = os.wait4(child.pid, 0)
        cpu = usage.ru_utime + usage.ru_stime
        self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGHUP,
                        "ended with status %#x, not as a hang-up" % status)
        self.assertLess(cpu, 1.0, "used %.2fs of processor time" % cpu)
        print("hang-up without a signal: ended in %.2fs, %.3fs of processor time in all" % (took, cpu))

    def test_stopped_and_continued(self):
        pane = self.pane(self.drive, name="tstp")
        shown = pane.through_introduction()
        original = pane.modes_before()
        raw = pane.modes()
        self.assertNotEqual(raw, original, "the letter runs in the terminal's own modes")
        os.kill(pane.pid, signal.SIGTSTP)
        wait_until(lambda: pane.state() == "T", "the program to stop")
        wait_until(lambda: pane.modes() == original, "the terminal's own modes while stopped")
        # Wipe the terminal, as a shell would take it over meanwhile.
        with open(pane.tty(), "w") as terminal:
            terminal.write("\033[H\033[2J")
        pane.wait_for(lambda lines: MAIN_HEADER not in "\n".join(lines), what="the wipe")
        os.kill(pane.pid, signal.SIGCONT)
        pane.wait_for(lambda lines: lines == shown, timeout=5, what="the same screen as before the stop")
        wait_until(lambda: pane.modes() == raw, "the letter's modes after the continue", timeout=3)
        self.ninety_nine(pane, "after the continue: ")

    def test_resized(self):
        pane = self.pane(self.drive, name="resize")
        pane.through_introduction()
        generator = random.Random(5)
        for _ in range(60):
            pane.tmux("resize-window", "-x", str(generator.randint(20, 160)), "-y", str(generator.randint(5, 60)))
        pane.tmux("resize-window", "-x", "60", "-y", "20")
        # The notice breaks between words at the terminal's own width.
        notice = "this one has 60 columns and 20 rows. Please make it larger."
        pane.wait_for(lambda lines: notice in " ".join(line.strip() for line in lines),
                      what="the notice of the small terminal")
        self.assertTrue(all(len(line.rstrip()) < 60 for line in pane.screen().split("\n")), "a word was cut")
        pane.tmux("resize-window", "-x", "80", "-y", "25")
        pane.wait_for(MAIN_HEADER)
        self.assertNotIn("make it larger", pane.screen(), "the notice stayed after growing")
        pane.tmux("resize-window", "-x", "120", "-y", "40")
        wait_until(lambda: pane.display("#{window_width}") == "120", "the wider window")
        # Grown, tmux first brings rows of its history back above what it
        # showed (an old hint among them) until the letter's frame comes.
        pane.wait_for(lambda lines: lines[0].rstrip() == MAIN_HEADER and HINT_CHOICE in "\n".join(lines),
                      what="the menu at the top with its hint")
        lines = pane.screen().split("\n")
        self.assertEqual(lines[0].rstrip(), MAIN_HEADER, "the menu moved")
        self.assertTrue(all(line[80:].strip() == "" for line in lines), "text right of column 80")
        self.assertEqual(lines[25].strip(), HINT_CHOICE, "the hint below the screen")
        self.assertTrue(all(line.strip() == "" for line in lines[26:]), "text below row 26")
        self.ninety_nine(pane)

    def test_terminal_kinds(self):
        for term in ("nosuchterminal", "xterm", "vt100"):
            with self.subTest(term), Pane(self.letter, self.drive, term=term, name="term") as pane:
                pane.through_introduction()
                screen = pane.screen()
                self.assertEqual(screen.split("\n")[0].rstrip(), MAIN_HEADER, "the menu does not read:\n" + screen)
                self.assertIn("99:  Quit", screen, "the menu is incomplete")
                coloured = pane.screen(escapes=True)
                if term == "xterm":
                    # Eight colours: the bright header is red drawn bold.
                    first = coloured.split("\n")[0]
                    self.assertTrue("\033[1m" in first or ";1m" in first or "[1;" in first, "no bold for the header")
                self.ninety_nine(pane)

    def test_no_stray_underline_without_colours(self):
        # Yellow is underlined where there are no colours; the blanks around
        # the poetry menu's Yellow note are not, and none stays behind in the
        # love poems' list drawn over it, nor in the menu drawn again.
        def stray_marks(cells):
            found = []
            for r, row in enumerate(cells):
                for c, cell in enumerate(row):
                    if cell.ch != " " or not ({"underline", "reverse"} & cell.marks):
                        continue
                    def text_towards(step):
                        at = c + step
                        while 0 <= at < len(row) and {"underline", "reverse"} & row[at].marks:
                            if row[at].ch != " ":
                                return True
                            at += step
                        return False
                    if not (text_towards(-1) and text_towards(1)):
                        found.append((r + 1, c + 1))
            return found

        for term in ("vt100", "xterm-mono"):
            with self.subTest(term), Pane(self.letter, self.drive, term=term, name="mono") as pane:
                pane.through_introduction()
                pane.answer("3", " **NOTE**", row=13)
                self.assertTrue(any("underline" in cell.marks for cell in pane.cells()[12]), "the note is not marked")
                self.assertEqual(stray_marks(pane.cells()), [], "the poetry menu")
                pane.answer("1", PROMPT, row=24)
                self.assertEqual(stray_marks(pane.cells()), [], "the love poems over the poetry menu")
                pane.answer("1", "", row=1)
                pane.enter()
                pane.wait_for(" **NOTE**", row=13)
                self.assertEqual(stray_marks(pane.cells()), [], "the poetry menu again")
                pane.answer("3", MAIN_HEADER, row=1)
                self.ninety_nine(pane)

    def test_a_terminal_that_cannot_move_its_cursor_is_refused(self):
        with Pane(self.letter, self.drive, term="dumb", name="dumb") as pane:
            self.assertEqual(pane.status(), 78, "TERM=dumb did not end with 78")
            text = " ".join(line.strip() for line in pane.screen().split("\n") if line.strip())
            self.assertTrue(text.startswith("letter: this terminal (TERM=dumb) cannot place text"), text)
            self.assertModesRestored(pane)


if __name__ == "__main__":
    main()
