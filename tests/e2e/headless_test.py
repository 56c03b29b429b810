"""The letter run without a terminal: keys from standard input, the last
screen on standard output."""

import os
import subprocess
import tempfile

from harness import MAIN_HEADER, Case, main

INTRODUCTION = b"\r\r\r"


class Headless(Case):
    def run_letter(self, keys, cwd=None):
        with tempfile.TemporaryDirectory() as empty:
            done = subprocess.run([self.letter], input=keys, capture_output=True, cwd=cwd or empty, timeout=30)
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

    def test_drive_a_is_the_working_folder(self):
        disk = self.scratch()
        with open(os.path.join(disk, "POOL.DAT"), "wb") as f:
            f.write(b"Cannonball!\r\n\x1a")
        code, lines = self.run_letter(INTRODUCTION + b"1\r12\r\r99\r", cwd=disk)
        self.assertEqual(code, 0)
        code, lines = self.run_letter(INTRODUCTION + b"1\r12\r", cwd=None)
        self.assertEqual(code, 2)


if __name__ == "__main__":
    main()
