"""Data files that try to talk to the terminal: escape sequences, C1 bytes
and broken UTF-8 are shown as their code page 437 glyphs and change nothing
in the terminal. A name on drive A that leads to the terminal itself is
refused, so it can neither hang the letter nor read the reader's keys."""

import os

from harness import FOOTER, PROMPT, TmuxCase, main

HOSTILE = (b"\x1b]0;pwned\x07\x1b]2;pwned\x1b\\"     # window titles, ended by BEL and by ST
           b"\x1b[2J\x1b[H\x1b[30;90H\x1b[41m"       # clear, home, a move outside 80x25, red behind
           b"\x1bP+q544e\x1b\\\x1b[?1049h\x1b[?25l"  # a DCS query, the alternate screen, no cursor
           b"\x1bc\x0e\r\n"                           # a full reset, shift out
           b"\x9b2J\x9d0;pwned\x9c\x90x\x9c\x85\r\n"   # the same as C1 bytes
           b"\xc3\x28\xe2\x82\xff\xfe\xf0\x9f\r\n"     # broken UTF-8
           b"after\r\n")

# The glyphs the reader must see for each line of the file.
GLYPHS = ["\u2190]0;pwned\u2190]2;pwned\u2190\\\u2190[2J\u2190[H\u2190[30;90H\u2190[41m"
          "\u2190P+q544e\u2190\\\u2190[?1049h\u2190[?25l",
          "\u00a22J\u00a50;pwned\u00a3\u00c9x\u00a3\u00e0",
          "\u251c(\u0393\u00e9\u00a0\u25a0\u2261\u0192",
          "after"]


class HostileFile(TmuxCase):
    def test_escapes_are_shown_as_glyphs(self):
        pane = self.pane(self.disk({"newspapr.dat": HOSTILE}), columns=100, rows=30, name="hostile")
        title = pane.display("#{pane_title}")
        pane.through_introduction()
        pane.open_first_story()
        pane.wait_for(FOOTER)
        lines = pane.screen().split("\n")
        first = lines[0]
        self.assertTrue(first.startswith(GLYPHS[0]), "the escapes are not shown as glyphs: %r" % first)
        # The line of escapes ends in ESC c and shift-out, which show as
        # glyphs as well: the left arrow, then the double note.
        self.assertEqual(first.rstrip(), GLYPHS[0] + "\u2190c\u266b", "row 1")
        for row, glyphs in enumerate(GLYPHS[1:], start=1):
            self.assertEqual(lines[row].rstrip(), glyphs, "row %d" % (row + 1))
        self.assertEqual(pane.display("#{pane_title}"), title, "the file retitled the terminal")
        self.assertEqual(pane.display("#{alternate_on}"), "0", "the file switched to the alternate screen")
        self.assertEqual(pane.display("#{cursor_flag}"), "1", "the file hid the cursor")
        self.assertTrue(all(line[80:].strip() == "" for line in lines), "text right of column 80")
        # Below the screen stands only the letter's own hint of what it waits for.
        self.assertEqual(lines[25].strip(), "Press Enter to go on.", "row 26")
        self.assertTrue(all(line.strip() == "" for line in lines[26:]), "text below row 26")
        # Nothing coloured outside the letter's 80x25 and its hint either.
        coloured = pane.screen(escapes=True).split("\n")
        self.assertTrue(all("\033[" not in line for line in coloured[26:]), "colour below row 26: %r" % coloured[26:])
        pane.enter()
        pane.wait_for(PROMPT)
        pane.answer("99")
        self.assertEqual(pane.status(), 0, "the letter did not end on 99")
        self.assertModesRestored(pane)

    def test_a_link_to_the_terminal_is_refused(self):
        disk = self.disk()
        os.remove(os.path.join(disk, "newspapr.dat"))
        os.symlink("/dev/tty", os.path.join(disk, "newspapr.dat"))
        pane = self.pane(disk, name="ttylink")
        pane.through_introduction()
        pane.open_first_story()
        pane.wait_for("Runtime error 005 at ")
        self.assertEqual(pane.status(), 5, "a link to the terminal did not end with error 5")
        self.assertModesRestored(pane)
        # The report, then the host's own line on standard error.
        report = [line.rstrip() for line in pane.screen().split("\n") if line.strip()]
        self.assertTrue(report[0].startswith("Runtime error 005 at "), "the report reads %r" % report[0])
        self.assertEqual(len(report), 2, "more than the report and one row on the screen: %r" % report)
        self.assertRegex(report[1], r"^letter: newspapr\.dat in /.*: permission denied, or not a plain file")
        self.assertLessEqual(len(report[1]), 79)


if __name__ == "__main__":
    main()
