"""The letter run without a terminal: keys from standard input, the last
screen on standard output."""

import os
import signal
import subprocess
import tempfile
import time

from harness import MAIN_HEADER, Case, limit, main, process_state, wait_until

INTRODUCTION = b"\r\r\r"


class Headless(Case):
    def run_letter(self, keys, cwd=None):
        with tempfile.TemporaryDirectory() as empty:
            done = subprocess.run([self.letter], input=keys, capture_output=True, cwd=cwd or empty, timeout=limit(30))
        return done.returncode, done.stdout.decode("utf-8").split("\n")

    def test_ninety_nine_prints_the_last_screen(self):
        code, lines = self.run_letter(INTRODUCTION + b"99\r")
        self.assertEqual(code, 0)
        self.assertEqual(len(lines), 26)  # 25 rows, each ended by a line feed
        self.assertEqual(lines[0], MAIN_HEADER)
        self.assertEqual(lines[10], "What is your choice? 99")
        self.assertTrue(all(line == line.rstrip() for line in lines))

    def test_keys_are_decoded_as_from_a_terminal(self):
        # CR LF is one Enter, 127 a Backspace, an arrow key is ignored whole
        code, lines = self.run_letter(INTRODUCTION.replace(b"\r", b"\r\n") + b"9\x1b[A8\x7f9\n")
        self.assertEqual(code, 0)
        self.assertEqual(lines[10], "What is your choice? 99")

    def test_input_that_ends_is_ctrl_break(self):
        for keys in (b"", INTRODUCTION, INTRODUCTION + b"12"):
            code, lines = self.run_letter(keys)
            self.assertEqual(code, 255, keys)
            self.assertIn("^C", "\n".join(lines))
        code, lines = self.run_letter(INTRODUCTION + b"12")
        self.assertEqual(lines[10], "What is your choice? 12^C")

    def test_byte_three_is_ctrl_break_where_it_stands(self):
        code, lines = self.run_letter(INTRODUCTION + b"5\x0399\r")
        self.assertEqual(code, 255)
        self.assertEqual(lines[10], "What is your choice? 5^C")

    def test_run_time_error(self):
        code, lines = self.run_letter(INTRODUCTION + b"12abc\r")
        self.assertEqual(code, 106)
        self.assertRegex(lines[11], r"^Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.$")

    def test_drive_a_is_the_working_folder_when_it_holds_a_file_of_the_letter(self):
        disk = self.scratch()
        with open(os.path.join(disk, "POOL.DAT"), "wb") as f:
            f.write(b"Cannonball!\r\n\x1a")
        code, lines = self.run_letter(INTRODUCTION + b"1\r12\r\r99\r", cwd=disk)
        self.assertEqual(code, 0)
        # Elsewhere the letter reads the disk it came with: here the source
        # tree's, for the letter as built.
        code, lines = self.run_letter(INTRODUCTION + b"1\r12\r", cwd=None)
        self.assertEqual(code, 255)
        self.assertNotIn("Runtime error", "\n".join(lines))

    def test_standard_error_names_the_cause(self):
        # A letter with no disk of its own, in a folder with none of its files.
        letter = self.lone_letter()
        disk = self.scratch()
        done = subprocess.run([letter], input=INTRODUCTION + b"1\r1\r", capture_output=True, cwd=disk,
                              timeout=limit(30))
        self.assertEqual(done.returncode, 2)
        # Standard error is no terminal: the whole line.
        self.assertEqual(done.stderr.decode(), "letter: newspapr.dat is not in %s; letter-check lists every file "
                                               "the letter looks for\n" % disk)
        done = subprocess.run([self.letter], input=INTRODUCTION + b"12abc\r", capture_output=True, cwd=disk,
                              timeout=limit(30))
        self.assertEqual(done.returncode, 106)
        self.assertTrue(done.stderr.decode().startswith('letter: "12abc" is not a whole number'), done.stderr)
        # The letter's own endings say nothing there.
        for keys, code in ((INTRODUCTION + b"99\r", 0), (INTRODUCTION, 255)):
            done = subprocess.run([self.letter], input=keys, capture_output=True, cwd=disk, timeout=limit(30))
            self.assertEqual((done.returncode, done.stderr), (code, b""))

    def test_what_came_from_outside_is_quoted_in_the_host_line(self):
        evil = "evil\x1b]0;PWNED\x07\x1b[31m\u009b"
        quoted = "evil\\x1B]0;PWNED\\x07\\x1B[31m\\x9B"
        here = self.scratch()
        folder = os.path.join(here, evil)
        os.makedirs(folder)
        with open(os.path.join(folder, "POOL.DAT"), "wb") as f:
            f.write(b"Cannonball!\r\n")
        image = os.path.join(here, evil + ".img")
        with open(image, "wb") as f:
            f.write(bytes(1024))
        first_story = INTRODUCTION + b"1\r1\r"
        cases = [
            ("a folder named", [folder], here, first_story, 2,
             # The command to run, as a shell reads it back: the same bytes.
             "letter: newspapr.dat is not in %s/%s; letter-check $'%s/%s' lists every file the letter looks for\n"
             % (here, quoted, here, quoted.replace("\\x9B", "\\xC2\\x9B"))),
            ("an image named", [image], here, first_story, 157,
             "letter: drive A (the diskette in %s/%s.img) holds no disk the letter can read\n" % (here, quoted)),
            ("the working folder", [], folder, first_story, 2,
             "letter: newspapr.dat is not in %s/%s; letter-check lists every file the letter looks for\n"
             % (here, quoted)),
            # Typed text is the PC's code page 437: a cent sign is its byte
            # 0x9B, which must not reach an 8-bit terminal as CSI.
            ("a typed token", [], folder, INTRODUCTION + "\u00a2\u00e9\r".encode(), 106,
             'letter: "\u00a2\u00e9" is not a whole number: a menu takes a number such as 3, then Enter\n'),
        ]
        for what, arguments, cwd, keys, code, line in cases:
            with self.subTest(what):
                done = subprocess.run([self.letter] + arguments, input=keys, capture_output=True, cwd=cwd, timeout=30)
                self.assertEqual(done.returncode, code, done.stderr)
                self.assertEqual(done.stderr.decode("utf-8"), line)

    def test_closed_standard_input_ends_as_its_end_does(self):
        # The shell's <&- : nothing the letter opens itself may stand in for it.
        started = time.monotonic()
        done = subprocess.run(["sh", "-c", 'exec "$0" <&-', self.letter], capture_output=True, timeout=limit(10))
        self.assertLess(time.monotonic() - started, 5)
        self.assertEqual(done.returncode, 255)
        self.assertIn("^C", done.stdout.decode())

    def test_output_that_fails_is_said_and_ends_with_74(self):
        # A full disk, standard output closed, a pipe closed by its reader:
        # one line on standard error, and 74 in place of a 0.
        cases = {
            "full": ('exec "$0" >/dev/full', "No space left on device"),
            "closed": ('exec "$0" >&-', "Bad file descriptor"),
            "pipe": (None, "Broken pipe"),
        }
        for name, (line, why) in cases.items():
            with self.subTest(name):
                if name == "pipe":
                    # The reader is gone before the letter writes its screen.
                    read_end, write_end = os.pipe()
                    os.close(read_end)
                    done = subprocess.run([self.letter], input=INTRODUCTION + b"99\r", stdout=write_end,
                                          stderr=subprocess.PIPE, timeout=limit(30))
                    os.close(write_end)
                else:
                    done = subprocess.run(["sh", "-c", line, self.letter], input=INTRODUCTION + b"99\r",
                                          stderr=subprocess.PIPE, timeout=limit(30))
                self.assertEqual(done.returncode, 74, done.stderr)
                message = done.stderr.decode()
                self.assertEqual(message.count("\n"), 1, message)
                self.assertTrue(message.startswith("letter: cannot write the screen to standard output: " + why),
                                message)
        # Any other ending keeps its own code.
        done = subprocess.run(["sh", "-c", 'exec "$0" >/dev/full', self.letter], input=INTRODUCTION,
                              stderr=subprocess.PIPE, timeout=limit(30))
        self.assertEqual(done.returncode, 255)

    def test_signals_while_it_waits_for_a_key(self):
        # A request to stop ends the run the letter's own way, its last screen
        # written; every other signal does what its default does.
        choice = "What is your choice?"
        cases = [
            (signal.SIGTERM, -signal.SIGTERM, choice),
            (signal.SIGINT, 255, choice + " ^C"),
            (signal.SIGQUIT, -signal.SIGQUIT, None),
            (signal.SIGUSR1, -signal.SIGUSR1, None),
            (signal.SIGWINCH, 0, choice + " 99"),  # ignored, and the keys after it read
            (signal.SIGTSTP, 0, choice + " 99"),   # stopped until SIGCONT
        ]
        for number, code, line in cases:
            with self.subTest(number.name), tempfile.TemporaryDirectory() as empty:
                # A group of its own beside the test's: the system drops a stop
                # sent to a group no parent in the session watches over, as
                # the test's own may be under ctest.
                letter = subprocess.Popen([self.letter], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE, cwd=empty, process_group=0)
                self.addCleanup(letter.kill)
                letter.stdin.write(INTRODUCTION)
                letter.stdin.flush()

                def waits_for_a_key():
                    # In the poll of the signals' pipe and the keys.
                    try:
                        with open("/proc/%d/syscall" % letter.pid) as call:
                            fields = call.read().split()
                    except OSError:
                        return False
                    return len(fields) > 2 and fields[0] == "7" and fields[2] == "0x2"
                wait_until(waits_for_a_key, "the wait for a key")
                letter.send_signal(number)
                if number == signal.SIGTSTP:
                    wait_until(lambda: process_state(letter.pid) == "T", "the stop")
                    letter.send_signal(signal.SIGCONT)
                if code == 0:
                    letter.stdin.write(b"99\r")
                    letter.stdin.flush()
                out, err = letter.communicate(timeout=limit(30))
                self.assertEqual(letter.returncode, code, err)
                lines = out.decode("utf-8").split("\n")
                if line is None:
                    self.assertEqual(out, b"")
                else:
                    self.assertEqual(len(lines), 26)
                    self.assertEqual(lines[10], line)


if __name__ == "__main__":
    main()
