"""A whole letter on the sample disk, through every section, on a real
terminal: what a first reader would do. The long first versions of a story,
a poem and a quotes range (tests/fixtures/long) stand in for the short ones,
so that the story scrolls and the views run to several pages."""

from harness import FOOTER, PROMPT, TmuxCase, main


class Tour(TmuxCase):
    def setUp(self):
        self.t = self.pane(self.sample_disk("long"))

    def enter_until(self, predicate, what, most=5):
        """Presses Enter, one page at a time, until the screen fits. Each
        Enter waits for the one before it to have changed the screen, so that
        however slow the machine no page gets an Enter too many."""
        lines = self.t.lines()
        for _ in range(most):
            if predicate(lines):
                return lines
            before = lines
            self.t.enter()
            lines = self.t.wait_for(lambda l: l != before, what="the screen after an Enter")
        return self.t.wait_for(predicate, what=what)

    def test_every_section(self):
        t = self.t
        # The introduction's three Enters typed ahead, as a reader who knows it would.
        t.wait_for(FOOTER, row=22)
        t.enter(3)
        t.wait_for(PROMPT, row=11)

        # A story longer than the screen scrolls by; its footer follows with
        # the six empty lines of a run that has shown nothing in pages.
        t.answer("1", PROMPT, row=21)
        t.answer("1", "", row=25)  # the story is shown
        lines = t.wait_for(lambda l: FOOTER in l, what="the story's footer")
        footer_row = lines.index(FOOTER)
        self.assertEqual(lines[footer_row - 6:footer_row], [""] * 6)
        self.assertNotEqual(lines[footer_row - 7], "")
        self.assertTrue(t.cells()[footer_row][0].blink)
        t.enter()
        t.wait_for(PROMPT, row=11)

        # Deep Thoughts: a page of each collection, then 22.
        t.answer("2", PROMPT, row=9)
        t.answer("1", PROMPT, row=24)
        t.answer("10", "", row=1)
        t.wait_for(lambda l: any(l), what="a page of thoughts")
        t.enter()
        t.wait_for("-----------------------  DEEP THOUGHTS", row=1)
        t.answer("2", PROMPT, row=13)
        t.answer("7", "", row=1)
        t.enter()
        t.wait_for(PROMPT, row=9)
        t.answer("22", PROMPT, row=11)

        # Poetry: the Yellow titles, a poem of two pages, the first poem whole.
        t.answer("3", " **NOTE**", row=13)
        self.assertEqual(t.cells()[12][2].colour(), "Yellow")
        t.answer("1", PROMPT, row=24)
        love = t.cells()
        for row in range(3, 22):
            colour = love[row - 1][17].colour()
            self.assertEqual(colour, "Yellow" if row in (13, 14, 15) else "White", "love poem row %d" % row)
        t.answer("4", "", row=25)  # Dreams Of Passion: 31 lines, two pages
        first_page = t.wait_for(lambda l: l[0] != "", what="the first page")
        t.enter()
        t.wait_for(lambda l: l != first_page, what="the second page")
        t.enter()  # the last page's Enter leaves the screen as it is
        t.enter()  # and one more brings back the poetry menu
        t.wait_for("----------------------  BRENNIC'S POEMS", row=1)
        t.answer("2", PROMPT, row=16)
        self.assertEqual(t.cells()[3][17].colour(), "Yellow")  # The Call Of The Wild
        t.answer("1", "", row=1)
        t.enter()
        t.wait_for(" **NOTE**", row=13)
        t.answer("3", PROMPT, row=11)

        # Quotes: a range of three pages returns to the menu at once.
        quotes_menu = lambda l: l[14].startswith(PROMPT) and l[0].endswith("QUOTES  ------------------------")
        t.answer("4", PROMPT, row=15)
        t.answer("1")
        t.wait_for(lambda l: not quotes_menu(l), what="the range's first page")
        self.enter_until(quotes_menu, "the quotes menu after the last page")
        # the footer of a story now follows the text directly
        t.answer("100", PROMPT, row=11)
        t.answer("1", PROMPT, row=21)
        t.answer("11", "", row=1)
        lines = t.wait_for(lambda l: FOOTER in l, what="the footer after a paged view")
        self.assertNotEqual(lines[lines.index(FOOTER) - 1], "")
        t.enter()
        t.wait_for(PROMPT, row=11)
        t.answer("99", "", row=12)
        self.assertEqual(t.status(), 0)
        self.assertModesRestored(t)


if __name__ == "__main__":
    main()
