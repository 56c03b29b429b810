"""The built letter on a real 80x25 terminal: what the reader sees and what
is left behind when it ends."""

import os
import shutil
import tempfile
import unittest

from tmux_terminal import Terminal, letter_binary

MAIN_HEADER = "-------------------------  MAIN MENU  -----------------------------"
FOOTER = "---- Press Enter ----"


class LetterInTmux(unittest.TestCase):
    def setUp(self):
        self.disk = tempfile.mkdtemp(prefix="letter-disk-")
        with open(os.path.join(self.disk, "NEWSPAPR.DAT"), "wb") as f:
            f.write(b"A story\r\n")
        self.terminal = Terminal(letter_binary(), cwd=self.disk)
        self.addCleanup(self.terminal.close)
        self.addCleanup(shutil.rmtree, self.disk, True)

    def pass_introduction(self):
        t = self.terminal
        t.wait_for_text(22, FOOTER)
        t.send("Enter")
        t.wait_for_text(24, FOOTER)
        t.send("Enter")
        t.wait_for(lambda lines: lines[21].strip() == "Bren", what="the signature")
        t.send("Enter")
        t.wait_for_text(1, MAIN_HEADER)

    def expect(self, screen, row, column, text, colour, blink=False):
        for i, ch in enumerate(text):
            cell = screen[row - 1][column - 1 + i]
            where = "row %d column %d" % (row, column + i)
            self.assertEqual(cell.ch, ch, where)
            self.assertEqual(cell.colour(), colour, where)
            self.assertEqual(cell.bg, 16, where + ": the background is the screen's own black")
            self.assertEqual(cell.blink, blink, where)

    def test_introduction_screens(self):
        t = self.terminal
        footer_rows = [22, 24, 24]
        for screen_number, footer_row in enumerate(footer_rows, 1):
            t.wait_for_text(footer_row, FOOTER)
            screen = t.capture()
            self.assertTrue(any(c.ch != " " for c in screen[0]), "nothing scrolled: text starts on row 1")
            self.expect(screen, footer_row, 1, FOOTER, "LightGreen", blink=True)
            for row in range(1, footer_row):
                for cell in screen[row - 1]:
                    if cell.ch != " ":
                        expected = "LightCyan" if (screen_number, row) == (3, 22) else "White"
                        self.assertEqual(cell.colour(), expected, "screen %d row %d" % (screen_number, row))
                        self.assertFalse(cell.blink)
            self.assertNotIn(MAIN_HEADER, "\n".join(t.text()))
            # typed before Enter: echoed in White below the footer, then gone
            t.type("hello")
            t.wait_for_text(footer_row + 1, "hello")
            self.expect(t.capture(), footer_row + 1, 1, "hello", "White")
            t.send("Enter")
            t.wait_for(lambda lines: "hello" not in "\n".join(lines), what="the next screen")
        t.wait_for_text(1, MAIN_HEADER)

    def test_main_menu_and_ninety_nine(self):
        t = self.terminal
        self.pass_introduction()
        t.wait_for_text(11, "What is your choice?")
        screen = t.capture()
        self.expect(screen, 1, 1, MAIN_HEADER, "LightRed")
        for row, label, title in [(4, "1:", "Wistlore"), (5, "2:", "Deep Thoughts"),
                                  (6, "3:", "Brennic's Poetry"), (7, "4:", "Quotes"), (8, "99:", "Quit")]:
            self.expect(screen, row, 16 - len(label), label, "LightBlue")
            self.expect(screen, row, 18, title, "White")
        for row in (2, 3, 9, 10):
            self.assertEqual("".join(c.ch for c in screen[row - 1]).strip(), "")
        self.expect(screen, 11, 1, "What is your choice? ", "LightBlue")
        self.assertEqual(t.cursor(), (10, 21))
        t.type("99")
        t.send("Enter")
        self.assertEqual(t.exit_status(), 0)
        lines = t.text()
        self.assertEqual(lines[0], MAIN_HEADER)
        self.assertEqual(lines[10], "What is your choice? 99")
        self.expect(t.capture(), 11, 22, "99", "White")
        self.assertTrue(t.modes_restored())
        self.assertEqual(t.cursor(), (11, 0), "the shell goes on in the row below the prompt")

    def test_token_that_is_no_number(self):
        t = self.terminal
        self.pass_introduction()
        t.type("abc")
        t.send("Enter")
        self.assertEqual(t.exit_status(), 106)
        lines = t.text()
        self.assertEqual(lines[0], MAIN_HEADER)
        self.assertEqual(lines[10], "What is your choice? abc")
        self.assertRegex(lines[11], r"^Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.$")
        self.assertTrue(t.modes_restored())

    def test_missing_file(self):
        t = self.terminal
        self.pass_introduction()
        t.type("1")
        t.send("Enter")
        t.wait_for_text(21, "What is your choice?")
        t.type("2")  # pimmodar.dat is not on this disk
        t.send("Enter")
        self.assertEqual(t.exit_status(), 2)
        lines = t.text()
        self.assertRegex(lines[0], r"^Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.$")
        self.assertEqual([line for line in lines[1:] if line], [])

    def test_ctrl_c(self):
        t = self.terminal
        self.pass_introduction()
        t.type("12")
        t.send("C-c")
        self.assertEqual(t.exit_status(), 255)
        lines = t.text()
        self.assertEqual(lines[10], "What is your choice? 12^C")
        self.assertTrue(t.modes_restored())
        self.assertEqual(t.cursor()[1], 0)

    def test_a_story_and_its_footer(self):
        t = self.terminal
        self.pass_introduction()
        t.type("1")
        t.send("Enter")
        t.wait_for_text(21, "What is your choice?")
        t.type("1")
        t.send("Enter")
        t.wait_for_text(8, FOOTER)
        self.assertEqual(t.text()[0], "A story")
        t.send("Enter")
        t.wait_for_text(1, MAIN_HEADER)
        t.type("99")
        t.send("Enter")
        self.assertEqual(t.exit_status(), 0)


if __name__ == "__main__":
    unittest.main()
