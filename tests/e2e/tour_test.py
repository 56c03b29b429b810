"""A whole letter on the sample disk, through every section, on a real
terminal: what a first reader would do."""

import os
import unittest

from tmux_terminal import Terminal, letter_binary

DISK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "disk")
FOOTER = "---- Press Enter ----"
PROMPT = "What is your choice?"


class Tour(unittest.TestCase):
    def setUp(self):
        self.t = Terminal(letter_binary(), cwd=DISK)
        self.addCleanup(self.t.close)

    def answer(self, text, then_row, then_text):
        self.t.type(text)
        self.t.send("Enter")
        return self.t.wait_for_text(then_row, then_text)

    def enter_until(self, predicate, what, most=5):
        """Presses Enter, one page at a time, until the screen fits."""
        for _ in range(most):
            self.t.send("Enter")
            try:
                return self.t.wait_for(predicate, timeout=2, what=what)
            except AssertionError:
                continue
        return self.t.wait_for(predicate, timeout=1, what=what)

    def test_every_section(self):
        t = self.t
        t.wait_for_text(22, FOOTER)
        for _ in range(3):
            t.send("Enter")
        t.wait_for_text(11, PROMPT)

        # A story longer than the screen scrolls by; its footer follows with
        # the six empty lines of a run that has shown nothing in pages.
        self.answer("1", 21, PROMPT)
        lines = self.answer("1", 25, "")  # the story is shown
        lines = t.wait_for(lambda l: FOOTER in l, what="the story's footer")
        footer_row = lines.index(FOOTER)
        self.assertEqual(lines[footer_row - 6:footer_row], [""] * 6)
        self.assertNotEqual(lines[footer_row - 7], "")
        self.assertTrue(t.capture()[footer_row][0].blink)
        t.send("Enter")
        t.wait_for_text(11, PROMPT)

        # Deep Thoughts: a page of each collection, then 22.
        self.answer("2", 9, PROMPT)
        self.answer("1", 24, PROMPT)
        self.answer("10", 1, "")
        t.wait_for(lambda l: any(l), what="a page of thoughts")
        t.send("Enter")
        t.wait_for_text(1, "-----------------------  DEEP THOUGHTS")
        self.answer("2", 13, PROMPT)
        self.answer("7", 1, "")
        t.send("Enter")
        t.wait_for_text(9, PROMPT)
        self.answer("22", 11, PROMPT)

        # Poetry: the Yellow titles, a poem of two pages, the first poem whole.
        self.answer("3", 13, " **NOTE**")
        self.assertEqual(t.capture()[12][2].colour(), "Yellow")
        self.answer("1", 24, PROMPT)
        love = t.capture()
        for row in range(3, 22):
            colour = love[row - 1][17].colour()
            self.assertEqual(colour, "Yellow" if row in (13, 14, 15) else "White", "love poem row %d" % row)
        self.answer("4", 25, "")  # Dreams Of Passion: 31 lines, two pages
        first_page = t.wait_for(lambda l: l[0] != "", what="the first page")
        t.send("Enter")
        t.wait_for(lambda l: l != first_page, what="the second page")
        t.send("Enter")  # the last page's Enter leaves the screen as it is
        t.send("Enter")  # and one more brings back the poetry menu
        t.wait_for_text(1, "----------------------  BRENNIC'S POEMS")
        self.answer("2", 16, PROMPT)
        self.assertEqual(t.capture()[3][17].colour(), "Yellow")  # The Call Of The Wild
        self.answer("1", 1, "")
        t.send("Enter")
        t.wait_for_text(13, " **NOTE**")
        self.answer("3", 11, PROMPT)

        # Quotes: a range of three pages returns to the menu at once.
        self.answer("4", 15, PROMPT)
        self.answer("1", 1, "")
        self.enter_until(lambda l: l[14].startswith(PROMPT) and l[0].endswith("QUOTES  ------------------------"),
                         "the quotes menu after the last page")
        # the footer of a story now follows the text directly
        self.answer("100", 11, PROMPT)
        self.answer("1", 21, PROMPT)
        self.answer("11", 1, "")
        lines = t.wait_for(lambda l: FOOTER in l, what="the footer after a paged view")
        self.assertNotEqual(lines[lines.index(FOOTER) - 1], "")
        t.send("Enter")
        t.wait_for_text(11, PROMPT)
        self.answer("99", 12, "")
        self.assertEqual(t.exit_status(), 0)
        self.assertTrue(t.modes_restored())


if __name__ == "__main__":
    unittest.main()
