"""The terminal under the letter: hung up, stopped and continued from
outside, resized in a storm and below 80x25, and of kinds the letter does not
know. Each time it ends at once or stays correct and readable."""

import os
import pty
import random
import resource
import select
import signal
import subprocess
import time

from harness import (Failure, Pane, check, data_file_names, main, make_disk, through_introduction,
                     wait_until)

MENU_HEADER = "-------------------------  MAIN MENU  -----------------------------"


def hung_up_pane(args, disk):
    # Closing the pane's terminal hangs it up under the program.
    with Pane("hangup", args.letter, disk) as pane:
        through_introduction(pane)
        pid = pane.pid
        pane.tmux("kill-server")
        wait_until(lambda: not pane.alive(), "the program to end after the hang-up", timeout=3)
        print("hang-up of the pane: pid %d gone" % pid)


def hung_up_without_signal(args, disk):
    # A terminal that goes away without a SIGHUP (it is nobody's controlling
    # terminal): the key wait sees the hang-up itself and must neither hang
    # nor spin.
    master, slave = pty.openpty()
    env = dict(os.environ, LANG="C.UTF-8", TERM="xterm-256color")
    child = subprocess.Popen([os.path.abspath(args.letter)], cwd=disk, stdin=slave, stdout=slave,
                             stderr=slave, env=env, start_new_session=True)
    os.close(slave)
    seen = b""
    deadline = time.monotonic() + 10
    while b"Press Enter" not in seen:
        check(time.monotonic() < deadline, "the letter did not start on the pseudo-terminal")
        if select.select([master], [], [], 0.2)[0]:
            seen += os.read(master, 65536)
    os.close(master)
    started = time.monotonic()
    try:
        wait_until(lambda: os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT),
                   "the letter to end after the hang-up", timeout=3)
    except Failure:
        child.kill()
        raise
    took = time.monotonic() - started
    _, status, usage = os.wait4(child.pid, 0)
    cpu = usage.ru_utime + usage.ru_stime
    check(os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGHUP,
          "ended with status %#x, not as a hang-up" % status)
    check(cpu < 1.0, "used %.2fs of processor time" % cpu)
    print("hang-up without a signal: ended in %.2fs, %.3fs of processor time in all" % (took, cpu))


def stopped_and_continued(args, disk):
    with Pane("tstp", args.letter, disk) as pane:
        through_introduction(pane)
        original = pane.read("before")
        raw = pane.modes()
        check(raw != original, "the letter runs in the terminal's own modes")
        os.kill(pane.pid, signal.SIGTSTP)
        wait_until(lambda: pane.state() == "T", "the program to stop")
        wait_until(lambda: pane.modes() == original, "the terminal's own modes while stopped", timeout=3)
        # Wipe the terminal, as a shell would take it over meanwhile.
        with open(pane.tty(), "w") as terminal:
            terminal.write("\033[H\033[2J")
        wait_until(lambda: MENU_HEADER not in pane.screen(), "the wipe")
        os.kill(pane.pid, signal.SIGCONT)
        pane.wait_for(MENU_HEADER, timeout=5)
        wait_until(lambda: pane.modes() == raw, "the letter's modes after the continue", timeout=3)
        pane.type("99")
        pane.enter()
        check(pane.status() == 0, "99 after the continue did not end the letter")
        pane.expect_modes_restored()
        print("stopped and continued: modes put back, screen drawn again")


def resized(args, disk):
    with Pane("resize", args.letter, disk) as pane:
        through_introduction(pane)
        generator = random.Random(5)
        for _ in range(60):
            pane.tmux("resize-window", "-x", str(generator.randint(20, 160)), "-y", str(generator.randint(5, 60)))
        pane.tmux("resize-window", "-x", "60", "-y", "20")
        # The notice wraps at the terminal's own width.
        notice = "this one has 60 columns and 20 rows. Please make it larger."
        wait_until(lambda: notice in pane.screen().replace("\n", ""), "the notice of the small terminal")
        pane.tmux("resize-window", "-x", "80", "-y", "25")
        pane.wait_for(MENU_HEADER)
        check("make it larger" not in pane.screen(), "the notice stayed after growing")
        pane.tmux("resize-window", "-x", "120", "-y", "40")
        wait_until(lambda: pane.display("#{window_width}") == "120", "the wider window")
        pane.wait_for(MENU_HEADER)
        lines = pane.screen().split("\n")
        check(lines[0].rstrip() == MENU_HEADER, "the menu moved: %r" % lines[0])
        check(all(line[80:].strip() == "" for line in lines), "text right of column 80")
        check(all(line.strip() == "" for line in lines[25:]), "text below row 25")
        pane.type("99")
        pane.enter()
        check(pane.status() == 0, "the letter did not end on 99")
        pane.expect_modes_restored()
        print("resize storm, too small and grown again: menu intact")


def terminal_kinds(args, disk):
    for term in ("nosuchterminal", "xterm", "dumb", "vt100"):
        with Pane("term", args.letter, disk, term=term) as pane:
            through_introduction(pane)
            screen = pane.screen()
            check(screen.split("\n")[0].rstrip() == MENU_HEADER, "%s: the menu does not read:\n%s" % (term, screen))
            check("99:  Quit" in screen, "%s: the menu is incomplete" % term)
            coloured = pane.screen(escapes=True)
            if term == "xterm":
                # Eight colours: the bright header is red drawn bold.
                first = coloured.split("\n")[0]
                check("\033[1m" in first or ";1m" in first or "[1;" in first, "xterm: no bold for the header")
            pane.type("99")
            pane.enter()
            check(pane.status() == 0, term + ": did not end on 99")
            pane.expect_modes_restored()
        print("TERM=%s: menu readable" % term)


def test(args, scratch):
    disk = make_disk(os.path.join(scratch, "disk"), data_file_names(args.source))
    hung_up_pane(args, disk)
    hung_up_without_signal(args, disk)
    stopped_and_continued(args, disk)
    resized(args, disk)
    terminal_kinds(args, disk)


if __name__ == "__main__":
    main(test)
