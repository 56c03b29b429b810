"""SIGTERM, SIGHUP and SIGINT from outside while the letter waits at a menu,
at a page wait and at a footer: it ends at once, as the signal says, and the
terminal's modes are exactly what they were before it started."""

import os
import signal
import time

from harness import Pane, check, data_file_names, main, make_disk, through_introduction


def at_menu(pane):
    pass


def at_page_wait(pane):
    pane.type("4")
    pane.enter()
    pane.wait_for("What is your choice?")
    pane.type("1")
    pane.enter()
    pane.wait_for("quote 23")


def at_footer(pane):
    pane.type("1")
    pane.enter()
    pane.wait_for("12:")
    pane.type("1")
    pane.enter()
    pane.wait_for("---- Press Enter ----")


# What the shell sees: killed by the signal, or for Ctrl-C the Ctrl-Break
# exit code.
EXPECTED = {signal.SIGTERM: 128 + signal.SIGTERM, signal.SIGHUP: 128 + signal.SIGHUP, signal.SIGINT: 255}


def test(args, scratch):
    names = data_file_names(args.source)
    quotes = b"".join(b"quote %d\r\n" % n for n in range(1, 41))
    disk = make_disk(os.path.join(scratch, "disk"), names, {"AC.dat": quotes})
    for place in (at_menu, at_page_wait, at_footer):
        for number, status in EXPECTED.items():
            what = "%s %s" % (signal.Signals(number).name, place.__name__)
            with Pane("signals", args.letter, disk) as pane:
                through_introduction(pane)
                place(pane)
                sent = time.monotonic()
                os.kill(pane.pid, number)
                got = pane.status(timeout=5)
                took = time.monotonic() - sent
                check(got == status, "%s: exit status %d, not %d" % (what, got, status))
                check(took < 3, "%s: took %.1fs to end" % (what, took))
                pane.expect_modes_restored()
                if number == signal.SIGINT:
                    check("^C" in pane.screen(), what + ": no ^C on the screen")
            print(what, "ended in %.2fs" % took)


if __name__ == "__main__":
    main(test)
