"""The letter on the terminals readers have: 80x24 (most windows), 80x23
(tmux with its status line), 80x22 (too small: a notice, and keys held until
the letter can be seen), 100x30 (a hint below the screen), a light theme (no
black block under the shell's prompt), and what standard error says after a
run-time error."""

import os
import signal
import subprocess
import time

from harness import (FOOTER, HINT_CHOICE, HINT_ENTER, MAIN_HEADER, PROMPT, Pane, TmuxCase, main, wait_until)

# A paged poem of 50 numbered lines: its pages are full.
POEM = b"".join(b"Poem line %d\r\n" % n for n in range(1, 51))


def joined(lines):
    return " ".join(line.strip() for line in lines if line.strip())


class Window(TmuxCase):
    def setUp(self):
        self.drive = self.disk({"just.dat": POEM})

    def through_introduction(self, pane):
        """The three screens, each told by its first line and its footer in
        sight, wherever the window put them."""
        for first in ("Welcome", "Now, a word", None):
            lines = pane.wait_for(lambda lines: FOOTER in lines, what="a footer")
            self.assertTrue(lines[0].strip(), "the letter's first line is left out")
            pane.enter()
            pane.wait_for(lambda lines, seen=lines: lines != seen, what="the next screen")
        return pane.wait_for(lambda lines: lines and lines[0] == MAIN_HEADER, what="the main menu")

    def test_24_and_23_rows_show_what_matters(self):
        for rows in (24, 23):
            with self.subTest(rows=rows), Pane(self.letter, self.drive, rows=rows, name="rows%d" % rows) as pane:
                # The introduction footer, and what is typed below it.
                lines = pane.wait_for(lambda lines: FOOTER in lines, what="the first footer")
                pane.type("abc")
                lines = pane.wait_for(lambda lines: "abc" in lines, what="the typed line")
                self.assertEqual(lines.index("abc"), lines.index(FOOTER) + 1)
                pane.send("BSpace", "BSpace", "BSpace")
                pane.enter()
                pane.enter()
                pane.enter()
                menu = pane.wait_for(lambda lines: lines and lines[0] == MAIN_HEADER and PROMPT in joined(lines),
                                     what="the main menu")
                for title in ("Wistlore", "Deep Thoughts", "Brennic's Poetry", "Quotes", "Quit"):
                    self.assertIn(title, joined(menu))
                # The love poem list, the tallest menu, whole with its answer.
                pane.answer("3", "Love Poems")
                pane.answer("1", "Worth Your Weight In Tears")
                pane.type("2")
                lines = pane.wait_for(lambda lines: "What is your choice? 2" in lines, what="the answer")
                self.assertIn("----------------------  LOVE POEMS  -------------------------", lines)
                for title in ("Intro", "Crazy", "Worth Your Weight In Tears"):
                    self.assertIn(title, joined(lines))
                # A page of the poem: all 23 lines in sight at its wait.
                pane.enter()
                lines = pane.wait_for(lambda lines: "Poem line 23" in lines, what="the first page")
                for n in range(1, 24):
                    self.assertIn("Poem line %d" % n, lines)
                pane.enter()
                lines = pane.wait_for(lambda lines: "Poem line 46" in lines, what="the second page")
                for n in range(24, 47):
                    self.assertIn("Poem line %d" % n, lines)
                pane.enter()
                pane.enter()
                pane.enter()
                pane.wait_for("Love Poems")
                pane.answer("3", MAIN_HEADER)
                pane.answer("99")
                self.assertEqual(pane.status(), 0)
                self.assertModesRestored(pane)
                lines = pane.lines()
                self.assertIn("What is your choice? 99", lines, "the last screen lost the answer")
                self.assertEqual(pane.cursor()[0], lines.index("What is your choice? 99") + 1,
                                 "the shell does not go on below the prompt")

    def test_22_rows_get_a_notice_and_keys_wait_for_the_screen(self):
        pane = self.pane(self.drive, name="small")
        pane.wait_for(FOOTER, row=22)
        pane.tmux("resize-window", "-x", "80", "-y", "22")
        pane.wait_for(lambda lines: "Please make it larger." in joined(lines), what="the notice")
        # Enter and a number typed at the notice act only once the letter is
        # in sight again, on the screen the reader last saw.
        pane.enter()
        pane.type("7")
        time.sleep(0.3)
        pane.tmux("resize-window", "-x", "80", "-y", "25")
        lines = pane.wait_for(FOOTER, row=24)
        self.assertTrue(lines[0].startswith("     Now, a word"), "the Enter was not kept for the first screen")
        self.assertEqual(lines[24], "7", "the typed key was lost or came too soon")

    def test_ctrl_c_and_sigterm_under_the_notice_leave_a_clean_line(self):
        pane = self.pane(self.drive, name="small-break")
        self.through_introduction(pane)
        pane.tmux("resize-window", "-x", "60", "-y", "10")
        pane.wait_for(lambda lines: "Please make it larger." in joined(lines), what="the notice")
        pane.send("C-c")
        self.assertEqual(pane.status(), 255)
        self.assertModesRestored(pane)
        lines = pane.lines()
        last = max(i for i, line in enumerate(lines) if line)
        self.assertTrue(lines[last].endswith("larger."), "something after the notice: %r" % lines[last])
        self.assertEqual(pane.cursor(), (last + 1, 0), "the shell does not start on a line of its own")

        # SIGTERM likewise; a run-time error's report under the notice is
        # the display's unit test (no key reaches the letter while it shows).
        pane = self.pane(self.drive, name="small-term")
        self.through_introduction(pane)
        pane.tmux("resize-window", "-x", "60", "-y", "10")
        pane.wait_for(lambda lines: "Please make it larger." in joined(lines), what="the notice")
        os.kill(pane.pid, signal.SIGTERM)
        self.assertEqual(pane.status(), 128 + signal.SIGTERM)
        self.assertModesRestored(pane)
        lines = pane.lines()
        last = max(i for i, line in enumerate(lines) if line)
        self.assertEqual(pane.cursor(), (last + 1, 0), "the shell does not start on a line of its own")

    def test_a_hint_below_the_screen(self):
        pane = self.pane(self.drive, columns=100, rows=30, name="hint")
        lines = pane.wait_for(HINT_ENTER, row=26)
        self.assertEqual(lines[21], FOOTER, "the screen moved")
        cells = pane.cells()
        self.assertTrue(all(cell.bg is None for cell in cells[25]), "the hint has the letter's colours")
        pane.enter(3)
        lines = pane.wait_for(HINT_CHOICE, row=26)
        self.assertEqual(lines[0], MAIN_HEADER)
        self.assertTrue(all(line == "" for line in lines[26:]), "more below the hint")
        pane.answer("99")
        self.assertEqual(pane.status(), 0)
        lines = pane.lines()
        self.assertEqual(lines[25], "", "the hint stayed after the end")
        self.assertEqual(pane.cursor(), (11, 0))

    def test_a_light_terminal_gets_its_own_colours_back_below_the_prompt(self):
        pane = self.pane(self.drive, name="light")
        pane.tmux("set-option", "-g", "window-style", "fg=black,bg=white")
        self.through_introduction(pane)
        pane.answer("99")
        self.assertEqual(pane.status(), 0)
        cells = pane.cells()
        row, column = pane.cursor()
        self.assertEqual((row, column), (11, 0))
        # What the letter wrote keeps its colours; every row below the cursor
        # is erased in the terminal's own colours, which tmux shows as a row
        # with no cells at all (a row of the letter's black blanks would show
        # as 80 blanks).
        self.assertEqual(cells[0][0].colour(), "LightRed")
        self.assertIsNotNone(cells[10][30].bg, "the prompt's row lost the letter's black")
        raw = pane.screen(escapes=True).split("\n")
        for number, line in enumerate(raw[11:25], start=12):
            self.assertEqual(line, "", "row %d is not the terminal's own: %r" % (number, line))

    def test_standard_error_names_the_cause_in_one_row(self):
        disk = self.disk()
        os.remove(os.path.join(disk, "newspapr.dat"))
        pane = self.pane(disk, name="stderr-missing")
        self.through_introduction(pane)
        pane.answer("1", "12:")
        pane.answer("1")
        self.assertEqual(pane.status(), 2)
        # The folder's path may be longer than a row.
        lines = pane.logical_lines()
        self.assertRegex(lines[0], r"^Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.$")
        # Which folder drive A was, cut in its middle where it is long, and
        # what to run to see every file the letter looks for.
        self.assertRegex(lines[1], r"^letter: newspapr\.dat is not in /.*; letter-check lists every file")
        self.assertLessEqual(len(lines[1]), 79)
        if len(disk) > 30:
            self.assertIn("\u2026", lines[1])
        self.assertEqual(lines[2:], [""] * (len(lines) - 2))

    def test_the_host_line_leaves_the_screen_as_the_letter_left_it(self):
        token = "xyzzy-is-a-long-token"
        for rows in (25, 30):
            with self.subTest(rows=rows):
                pane = self.pane(self.drive, rows=rows, name="stderr-token-%d" % rows)
                self.through_introduction(pane)
                pane.answer("2", "DEEP THOUGHTS")
                pane.answer("1", "18:  Page 18")
                pane.answer(token)
                self.assertEqual(pane.status(), 106)
                lines = pane.lines()
                whole = 'letter: "%s" is not a whole number: a menu takes a number' % token
                if rows == 25:
                    # The report's line end scrolled once, the one row of the
                    # host's line once more, as a prompt would.
                    self.assertEqual(lines[21], "What is your choice? " + token)
                    self.assertRegex(lines[22], r"^Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.$")
                    self.assertEqual(lines[23], whole)
                    self.assertEqual(pane.cursor(), (24, 0))
                else:
                    # Below the screen, whole; the 25 rows are the letter's.
                    self.assertEqual(lines[22], "What is your choice? " + token)
                    self.assertRegex(lines[23], r"^Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.$")
                    self.assertEqual(lines[24], "")
                    self.assertEqual(lines[25] + lines[26], whole + " such as 3, then Enter")
                    self.assertEqual(pane.cursor(), (27, 0))

    def test_a_page_of_24_lines_and_what_letter_check_says_of_it(self):
        """A page of thoughts shown whole, 24 lines with its wait under them:
        at 24 rows every line is in sight and the row where typing would echo
        is left out, with the cursor hidden; at 23 rows the first line goes
        too. letter-check --rows names the item at 23 rows and none at 24."""
        page = b"".join(b"Insight line %d\r\n" % n for n in range(1, 25))
        drive = self.disk({"in2.dat": page})
        check = os.path.join(os.path.dirname(self.letter), "letter-check")
        for rows, first in ((24, 1), (23, 2)):
            with self.subTest(rows=rows), Pane(self.letter, drive, rows=rows, name="page%d" % rows) as pane:
                self.through_introduction(pane)
                pane.answer("2", "Insights")
                pane.answer("2", "Page 7")
                pane.answer("2")
                lines = pane.wait_for(lambda lines: "Insight line 24" in lines, what="the page")
                self.assertEqual(lines[:rows], ["Insight line %d" % n for n in range(first, 25)])
                self.assertEqual(pane.display("#{cursor_flag}"), "0", "the cursor shows on a row left out")
                # Typed text shows, and the top line makes room for it.
                pane.type("x")
                lines = pane.wait_for(lambda lines: "x" in lines, what="the typed text")
                self.assertEqual(lines[rows - 1], "x")
                self.assertEqual(lines[0], "Insight line %d" % (first + 1))
            # The disk's one-line pages are findings; the note comes after them.
            done = subprocess.run([check, "--rows", str(rows), drive], capture_output=True, timeout=60)
            self.assertEqual(done.returncode, 1, done.stderr)
            report = done.stdout.decode().split("\n")
            note = report[next(i for i, line in enumerate(report) if line.startswith("On a terminal")):]
            if rows == 24:
                self.assertEqual(note, ["On a terminal of 24 rows every item shows whole at its waits.", ""])
            else:
                self.assertEqual(note[1:], ['Insights, "Page 2" (in2.dat): 1 row of its text is left out at the wait',
                                            ""])


if __name__ == "__main__":
    main()
