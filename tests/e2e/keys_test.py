"""Keys as terminals and scripts send them: sequences that must vanish whole,
pasted text, Ctrl-J, an Esc in a script; and terminals whose descriptions are
odd or know no colours."""

import os
import shlex
import subprocess
import tempfile
import time

from harness import FOOTER, MAIN_HEADER, PROMPT, Case, ShellPane, TmuxCase, limit, main, stat_fields, wait_until

INTRODUCTION = b"\r\r\r"
ANSWER_ROW = 11  # where the main menu's answer is typed, from 1

# None of these bytes may reach the line: mouse reports (X10 with "#99" for
# its three bytes, SGR press and release, urxvt), Shift-F1 as SS3 with a
# modifier, Ctrl-Up, focus in and out.
SEQUENCES = (b"\x1b[M#99", b"\x1b[<0;12;5M", b"\x1b[<0;12;5m", b"\x1b[32;12;5M", b"\x1bO2P", b"\x1b[1;5A",
             b"\x1b[I", b"\x1b[O")

# Descriptions whose capabilities take string parameters where the letter
# passes numbers.
ODD_DESCRIPTIONS = r"""
letter-string-cup|cursor addressing with string parameters,
	am, xenl, colors#8,
	clear=\E[H\E[2J, sgr0=\E[m, bold=\E[1m, blink=\E[5m, cnorm=\E[?25h,
	cup=\E[%p1%s;%p2%sH, setaf=\E[3%p1%dm, setab=\E[4%p1%dm,
letter-string-colours|colours with string parameters,
	am, xenl, colors#256,
	clear=\E[H\E[2J, sgr0=\E[m, bold=\E[1m, blink=\E[5m, cnorm=\E[?25h,
	cup=\E[%i%p1%d;%p2%dH, setaf=\E[38;5;%p1%sm, setab=\E[48;5;%p1%:-3sm,
"""


def raw(pane, data):
    """Bytes into the pane as a terminal would send them, in one write."""
    pane.send("-H", *("%02x" % byte for byte in data))


class Keys(TmuxCase):
    def setUp(self):
        self.drive = self.disk()

    def at_main_menu(self, name, **options):
        pane = self.pane(self.drive, name=name, **options)
        pane.through_introduction()
        return pane

    def answer_is(self, pane, typed):
        """The main menu's answer line reads `typed`; Enter then takes it."""
        pane.wait_for(PROMPT + " " + typed, row=ANSWER_ROW)
        pane.enter()

    def ninety_nine_ends(self, pane):
        self.assertEqual(pane.status(), 0, "99 did not end the letter:\n" + pane.screen())
        self.assertModesRestored(pane)

    def test_sequences_leave_the_line_empty(self):
        pane = self.at_main_menu("sequences")
        for sequence in SEQUENCES:
            raw(pane, sequence)
        pane.type("99")
        self.answer_is(pane, "99")
        self.ninety_nine_ends(pane)

    def test_paste_is_typed_and_edits_nothing(self):
        pane = self.at_main_menu("paste")
        # A Tab, a Backspace, an Esc, a Ctrl-A and a Ctrl-C in a paste are
        # dropped.
        raw(pane, b"\x1b[200~\t9\x7f\x1b9\x01\x03\x1b[201~")
        pane.wait_for(PROMPT + " 99", row=ANSWER_ROW)
        # A pasted line feed is a line end, unlike a typed one.
        raw(pane, b"\x1b[200~\n\x1b[201~")
        self.ninety_nine_ends(pane)

    def test_a_long_paste_is_shown(self):
        # More than the terminal's input buffer holds; the line keeps 126
        # characters and the rest of the paste stands for no key at all.
        pane = self.at_main_menu("longpaste")
        raw(pane, b"\x1b[200~" + b"x" * 5000 + b"\x1b[201~")
        columns_left = 80 - len(PROMPT + " ")
        pane.wait_for("x" * (126 - columns_left), row=ANSWER_ROW + 1, what="the pasted line, wrapped")
        self.assertEqual(pane.lines()[ANSWER_ROW - 1], PROMPT + " " + "x" * columns_left)
        raw(pane, b"\x1b")
        pane.wait_for(lambda lines: lines[ANSWER_ROW - 1] == PROMPT and lines[ANSWER_ROW] == "", what="the line erased")
        pane.type("99")
        self.answer_is(pane, "99")
        self.ninety_nine_ends(pane)

    def test_a_paste_that_never_ends(self):
        # Its end was lost: once the input pauses, keys act again.
        pane = self.at_main_menu("endlesspaste")
        raw(pane, b"\x1b[200~123\x03")
        pane.wait_for(PROMPT + " 123", row=ANSWER_ROW)
        time.sleep(0.6)  # the pause itself, longer than any within a paste
        raw(pane, b"\x7f")
        pane.wait_for(lambda lines: lines[ANSWER_ROW - 1] == PROMPT + " 12", what="Backspace")
        raw(pane, b"\x1b")
        pane.wait_for(lambda lines: lines[ANSWER_ROW - 1] == PROMPT, what="Esc")
        pane.send("C-c")
        self.assertEqual(pane.status(), 255)
        self.assertModesRestored(pane)

    def test_control_keys_that_are_no_enter_and_no_signal(self):
        # Ctrl-J is not Enter; Ctrl-Z and Ctrl-\\ stop or quit nothing.
        for name, byte in (("ctrlj", b"\n"), ("ctrlz", b"\x1a"), ("ctrlbackslash", b"\x1c")):
            with self.subTest(name):
                pane = self.at_main_menu(name)
                pane.type("9")
                raw(pane, byte)
                pane.type("9")
                self.answer_is(pane, "99")
                self.ninety_nine_ends(pane)

    def test_descriptions_with_string_parameters(self):
        folder = self.scratch()
        source = os.path.join(folder, "odd.src")
        with open(source, "w") as file:
            file.write(ODD_DESCRIPTIONS)
        subprocess.run(["tic", "-x", "-o", folder, source], check=True, capture_output=True)
        for term in ("letter-string-cup", "letter-string-colours"):
            with self.subTest(term):
                pane = self.at_main_menu(term, term=term, env={"TERMINFO": folder})
                self.assertEqual(pane.lines()[0], MAIN_HEADER)
                if term == "letter-string-colours":
                    header = pane.cells()[0][30]
                    self.assertEqual(header.colour(), "LightRed", "the colours' ANSI form")
                pane.type("99")
                self.answer_is(pane, "99")
                self.ninety_nine_ends(pane)

    def test_a_terminal_without_colours_keeps_them_apart(self):
        pane = self.pane(self.drive, name="vt100", term="vt100")
        pane.wait_for(FOOTER, row=22)
        footer = pane.cells()[21][0]
        self.assertTrue(footer.blink, "the footer does not blink")
        pane.through_introduction()
        pane.answer("3", "Love Poems")
        pane.answer("1", "I Thought of You")
        lines = pane.lines()
        cells = pane.cells()

        def marks(title):
            row = next(i for i, line in enumerate(lines) if line.endswith(title))
            column = lines[row].index(title)
            found = {frozenset(cell.marks) for cell in cells[row][column:column + len(title)]}
            self.assertEqual(len(found), 1, title + " is not drawn alike")
            return found.pop()

        white, yellow = marks("My Heart Lives"), marks("I Thought of You")
        self.assertNotEqual(white, yellow, "Yellow and White titles look the same")
        self.assertIn("underline", yellow)
        self.assertIn("bold", cells[0][30].marks, "the header does not stand out")
        pane.send("C-c")
        self.assertEqual(pane.status(), 255)
        self.assertModesRestored(pane)


class TypedAhead(TmuxCase):
    def test_enter_typed_while_the_letter_starts(self):
        # As `sleep 1; letter disk` with Enter pressed at once: the Enter
        # reaches the terminal while it is still in its own cooked modes,
        # which make a line feed of it.
        gate = os.path.join(self.scratch(), "gate")
        command = "while [ ! -e %s ]; do sleep 0.02; done; %s %s" % (
            shlex.quote(gate), shlex.quote(self.letter), shlex.quote(self.disk()))
        pane = ShellPane(command, "typedahead")
        self.addCleanup(pane.close)
        pane.enter()
        wait_until(lambda: pane.cursor()[0] == 1, "the terminal's echo of Enter")
        open(gate, "w").close()
        pane.wait_for(FOOTER, row=24, what="the second screen of the introduction")


class HeadlessKeys(Case):
    def run_letter(self, keys):
        with tempfile.TemporaryDirectory() as empty:
            done = subprocess.run([self.letter], input=keys, capture_output=True, cwd=empty, timeout=limit(30))
        return done.returncode, done.stdout.decode("utf-8").split("\n")

    def run_with_a_pause(self, before, after):
        """The letter on `before`, then, once it waits for more, `after`."""
        with tempfile.TemporaryDirectory() as empty:
            child = subprocess.Popen([self.letter], stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=empty)
            self.addCleanup(child.kill)
            child.stdin.write(before)
            child.stdin.flush()
            # Asleep, and no processor time spent for a while: waiting for keys.
            last = None
            def waiting():
                nonlocal last
                fields = stat_fields(child.pid)
                now = fields and (fields[0], fields[11], fields[12])
                settled = now == last and now[0] == "S"
                last = now
                return settled
            wait_until(waiting, "the letter to wait for keys", timeout=30, interval=0.1)
            output, _ = child.communicate(after, timeout=30)
        return child.returncode, output.decode("utf-8").split("\n")

    def test_a_paste_that_never_ends(self):
        # A script's paste pauses when the input has nothing more at once.
        for name, keys, code, answer in (("backspace", b"\x7f\x7f\x7f99\n", 0, " 99"), ("esc", b"\x1b99\n", 0, " 99"),
                                         ("ctrl-c", b"\x0399\n", 255, " 123^C")):
            with self.subTest(name):
                code_got, lines = self.run_with_a_pause(INTRODUCTION + b"\x1b[200~123", keys)
                self.assertEqual(code_got, code, "\n".join(lines))
                self.assertEqual(lines[ANSWER_ROW - 1], PROMPT + answer)

    def test_keys_of_a_script(self):
        cases = (
            # A script has no timing: Esc and a key are two keys, and Esc erases the line.
            ("esc erases", b"12\x1b99\r"),
            ("esc at the start", b"\x1b99\n"),
            ("sequences vanish", b"\x1bO2P\x1b[M#99\x1b[<0;1;1M99\n"),
            ("pasted", b"\x1b[200~9\t\x7f9\r\n\x1b[201~"),
        )
        for name, keys in cases:
            with self.subTest(name):
                code, lines = self.run_letter(INTRODUCTION + keys)
                self.assertEqual(code, 0, lines)
                self.assertEqual(lines[ANSWER_ROW - 1], PROMPT + " 99")


if __name__ == "__main__":
    main()
