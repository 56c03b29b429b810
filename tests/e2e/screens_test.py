"""The letter on a real 80x25 terminal: the introduction and main menu in
their colours, and what is left behind when it ends by 99, by an error or by
Ctrl-C."""

import os

from harness import FOOTER, MAIN_HEADER, PROMPT, TmuxCase, main


class LetterInTmux(TmuxCase):
    def setUp(self):
        disk = self.scratch()
        with open(os.path.join(disk, "NEWSPAPR.DAT"), "wb") as f:
            f.write(b"A story\r\n")
        self.t = self.pane(disk)
        self.drive = disk

    def expect(self, screen, row, column, text, colour, blink=False):
        for i, ch in enumerate(text):
            cell = screen[row - 1][column - 1 + i]
            where = "row %d column %d" % (row, column + i)
            self.assertEqual(cell.ch, ch, where)
            self.assertEqual(cell.colour(), colour, where)
            self.assertEqual(cell.bg, 16, where + ": the background is the screen's own black")
            self.assertEqual(cell.blink, blink, where)

    def expect_end(self, status, prompt_line):
        """The letter ends with `status`, the main menu's prompt reading
        `prompt_line`, and the terminal's modes as they were."""
        self.assertEqual(self.t.status(), status)
        lines = self.t.lines()
        self.assertEqual(lines[0], MAIN_HEADER)
        self.assertEqual(lines[10], prompt_line)
        self.assertModesRestored(self.t)
        return lines

    def test_introduction_screens(self):
        t = self.t
        footer_rows = [22, 24, 24]
        for screen_number, footer_row in enumerate(footer_rows, 1):
            t.wait_for(FOOTER, row=footer_row)
            screen = t.cells()
            self.assertTrue(any(c.ch != " " for c in screen[0]), "nothing scrolled: text starts on row 1")
            self.expect(screen, footer_row, 1, FOOTER, "LightGreen", blink=True)
            for row in range(1, footer_row):
                for cell in screen[row - 1]:
                    if cell.ch != " ":
                        expected = "LightCyan" if (screen_number, row) == (3, 22) else "White"
                        self.assertEqual(cell.colour(), expected, "screen %d row %d" % (screen_number, row))
                        self.assertFalse(cell.blink)
            self.assertNotIn(MAIN_HEADER, "\n".join(t.lines()))
            # typed before Enter: echoed in White below the footer, then gone
            t.type("hello")
            t.wait_for("hello", row=footer_row + 1)
            self.expect(t.cells(), footer_row + 1, 1, "hello", "White")
            t.enter()
            t.wait_for(lambda lines: "hello" not in "\n".join(lines), what="the next screen")
        t.wait_for(MAIN_HEADER, row=1)

    def test_main_menu_and_ninety_nine(self):
        t = self.t
        t.through_introduction()
        screen = t.cells()
        self.expect(screen, 1, 1, MAIN_HEADER, "LightRed")
        for row, label, title in [(4, "1:", "Wistlore"), (5, "2:", "Deep Thoughts"),
                                  (6, "3:", "Brennic's Poetry"), (7, "4:", "Quotes"), (8, "99:", "Quit")]:
            self.expect(screen, row, 16 - len(label), label, "LightBlue")
            self.expect(screen, row, 18, title, "White")
        for row in (2, 3, 9, 10):
            self.assertEqual("".join(c.ch for c in screen[row - 1]).strip(), "")
        self.expect(screen, 11, 1, "What is your choice? ", "LightBlue")
        self.assertEqual(t.cursor(), (10, 21))
        t.answer("99")
        self.expect_end(0, "What is your choice? 99")
        self.expect(t.cells(), 11, 22, "99", "White")
        self.assertEqual(t.cursor(), (11, 0), "the shell goes on in the row below the prompt")

    def test_token_that_is_no_number(self):
        t = self.t
        t.through_introduction()
        t.answer("abc")
        lines = self.expect_end(106, "What is your choice? abc")
        self.assertRegex(lines[11], r"^Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.$")

    def test_missing_file(self):
        t = self.t
        t.through_introduction()
        t.answer("1", PROMPT, row=21)
        t.answer("2")  # pimmodar.dat is not on this disk
        self.assertEqual(t.status(), 2)
        lines = t.logical_lines()  # the folder's path may be longer than a row
        self.assertRegex(lines[0], r"^Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.$")
        # Standard error says it in the host's terms, once the terminal is
        # back: one row, as the shell's prompt after it will take.
        self.assertEqual(len([line for line in lines[1:] if line]), 1, lines)
        self.assertRegex(lines[1], r"^letter: pimmodar\.dat is not in /.*; letter-check lists every file")
        self.assertLessEqual(len(lines[1]), 79)

    def test_ctrl_c(self):
        t = self.t
        t.through_introduction()
        t.type("12")
        t.send("C-c")
        self.expect_end(255, "What is your choice? 12^C")
        self.assertEqual(t.cursor()[1], 0)

    def test_a_story_and_its_footer(self):
        t = self.t
        t.through_introduction()
        t.answer("1", PROMPT, row=21)
        t.answer("1", FOOTER, row=8)
        self.assertEqual(t.lines()[0], "A story")
        t.enter()
        t.wait_for(MAIN_HEADER, row=1)
        t.answer("99")
        self.assertEqual(t.status(), 0)


if __name__ == "__main__":
    main()
