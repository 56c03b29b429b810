"""SIGTERM, SIGHUP and SIGINT from outside while the letter waits at a menu,
at a page wait and at a footer: it ends at once, as the signal says, and the
terminal's modes are exactly what they were before it started."""

import os
import signal
import time

from harness import FOOTER, PROMPT, Pane, TmuxCase, main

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
                got = pane.status(timeout=5)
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


if __name__ == "__main__":
    main()
