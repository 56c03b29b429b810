"""The command line of the host: what the program answers to each call, with
which exit code, and that a wrong call draws nothing and leaves the terminal
as it was."""

import os
import shutil
import subprocess

from harness import Case, TmuxCase, limit, main, project_version

INTRODUCTION = b"\r\r\r"
# The last story of the first section, then 99: exit 0 once it is found.
POOL_AND_OUT = INTRODUCTION + b"1\r12\r\r99\r"


class Calls(Case):
    def call(self, *arguments, cwd=None, keys=b"", stdout=subprocess.PIPE):
        done = subprocess.run([self.letter] + list(arguments), input=keys, stdout=stdout, stderr=subprocess.PIPE,
                              cwd=cwd or self.scratch(), timeout=limit(30))
        return done.returncode, done.stdout or b"", done.stderr.decode("utf-8", errors="replace")

    def pool_disk(self, folder):
        os.makedirs(folder)
        with open(os.path.join(folder, "POOL.DAT"), "wb") as file:
            file.write(b"Cannonball!\r\n\x1a")
        return folder

    def test_a_wrong_call_is_one_line_on_standard_error(self):
        here = self.scratch()
        fifo = os.path.join(here, "fifo")
        os.mkfifo(fifo)
        nowhere = os.path.join(here, "nowhere")
        cases = [
            (["--bogus"], 64, "letter: unknown option '--bogus'; try 'letter --help'"),
            (["-hv", here], 64, "letter: unknown option '-hv'; try 'letter --help'"),
            ([here, here], 64, "letter: one drive A at most, but '%s' follows '%s'; try 'letter --help'" % (here, here)),
            ([nowhere], 66, "letter: cannot use '%s' as drive A: No such file or directory" % nowhere),
            (["--", "--help"], 66, "letter: cannot use '--help' as drive A: No such file or directory"),
            ([fifo], 66, "letter: cannot use '%s' as drive A: it is neither a folder nor a floppy image or drive" % fifo),
            (["/dev/null"], 66, "letter: cannot use '/dev/null' as drive A: it is neither a folder nor a floppy image "
                                "or drive"),
        ]
        for arguments, code, message in cases:
            with self.subTest(arguments=arguments):
                # Keys waiting on standard input are not read: nothing runs.
                self.assertEqual(self.call(*arguments, keys=POOL_AND_OUT), (code, b"", message + "\n"))

    def test_letter_check_takes_a_path_for_drive_a_as_the_letter_does(self):
        check = os.path.join(os.path.dirname(self.letter), "letter-check")
        for path in ("/dev/null", os.path.join(self.scratch(), "nowhere")):
            with self.subTest(path=path):
                code, _, message = self.call(path)
                done = subprocess.run([check, path], capture_output=True, timeout=30)
                self.assertEqual((done.returncode, done.stdout), (2, b""))
                # The same words but for the program's name, and one line.
                self.assertEqual(done.stderr.decode(), message.replace("letter:", "letter-check:", 1))
                self.assertEqual(code, 66)

    def test_a_diskette_image_is_drive_a(self):
        # An image as mtools writes it, with the names in capitals as DOS
        # wrote them: the same last screen as the same file in a folder.
        if shutil.which("mformat") is None or shutil.which("mcopy") is None:
            self.skipTest("mtools not installed")
        here = self.scratch()
        disk = self.pool_disk(os.path.join(here, "disk"))
        image = os.path.join(here, "letter.img")
        subprocess.run(["mformat", "-C", "-f", "1440", "-v", "LETTER", "-i", image, "::"], check=True)
        subprocess.run(["mcopy", "-i", image, os.path.join(disk, "POOL.DAT"), "::POOL.DAT"], check=True)
        from_folder = self.call(disk, keys=POOL_AND_OUT)
        from_image = self.call(image, keys=POOL_AND_OUT)
        self.assertEqual(from_image, from_folder)
        self.assertEqual(from_image[0], 0)
        self.assertIn(b"Cannonball!", self.call(image, keys=INTRODUCTION + b"1\r12\r")[1])
        # A file that holds no diskette starts the letter all the same and
        # fails at the first open, as a drive with an unformatted diskette.
        blank = os.path.join(here, "blank.img")
        with open(blank, "wb") as file:
            file.write(bytes(1474560))
        written = os.stat(blank).st_mtime_ns, os.stat(image).st_mtime_ns
        code, out, err = self.call(blank, keys=POOL_AND_OUT)
        self.assertEqual(code, 157)
        self.assertIn(b"Runtime error 157 at ", out)
        self.assertEqual(err, "letter: drive A (the diskette in %s) holds no disk the letter can read\n" % blank)
        # Nothing is ever written to either.
        self.assertEqual((os.stat(blank).st_mtime_ns, os.stat(image).st_mtime_ns), written)

        # letter-check reads the same diskettes: the sample disk as DOS would
        # have it whole, and a blank one as a drive it cannot read.
        check = os.path.join(os.path.dirname(self.letter), "letter-check")
        sample = os.path.join(here, "sample.img")
        subprocess.run(["mformat", "-C", "-f", "1440", "-i", sample, "::"], check=True)
        folder = os.path.join(self.source, "disk")
        names = sorted(os.listdir(folder))
        subprocess.run(["mcopy", "-i", sample] + [os.path.join(folder, name) for name in names] + ["::"], check=True)
        done = subprocess.run([check, sample], capture_output=True, timeout=limit(60))
        self.assertEqual((done.returncode, done.stdout), (0, b"All 75 items are there and show whole.\n"))
        done = subprocess.run([check, blank], capture_output=True, timeout=limit(60))
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertEqual(done.stderr.decode(), "letter-check: drive A (the diskette in %s) holds no disk the letter "
                                               "can read; the letter stops at its first item with run-time error "
                                               "157\n" % blank)
        # A file too short for a boot sector is no diskette either.
        short = os.path.join(here, "six.img")
        with open(short, "wb") as file:
            file.write(b"hello\n")
        self.assertEqual(self.call(short, keys=POOL_AND_OUT)[0], 157)

    def test_help_and_version(self):
        code, out, err = self.call("--help")
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(out.startswith(b"Usage: letter [DRIVE]\n"), out)
        self.assertEqual(self.call("-h"), (code, out, err))
        self.assertEqual(self.call("--version"), (0, b"letter %s\n" % project_version(self.source).encode(), ""))
        # Output that cannot be written is an error, as it is for the letter.
        with open("/dev/full", "wb") as full:
            code, _, err = self.call("--help", stdout=full)
        self.assertEqual(code, 74)
        self.assertEqual(err, "letter: cannot write to standard output: No space left on device\n")

    def test_drive_a_is_the_folder_named_or_the_one_started_in(self):
        here = self.scratch()
        disk = self.pool_disk(os.path.join(here, "disk"))
        dashed = self.pool_disk(os.path.join(here, "-disk"))
        empty = self.scratch()
        cases = [
            ("an absolute path", [disk], empty, 0),
            ("a relative path", ["disk"], here, 0),
            ("a name after --", ["--", "-disk"], here, 0),
            ("a path to a link", [os.path.join(here, "link")], empty, 0),
            ("no argument, started in the disk", [], disk, 0),
            ("no argument, started elsewhere: the sample disk", [], empty, 0),
            ("an argument, started in another disk", [empty], disk, 2),
        ]
        os.symlink(dashed, os.path.join(here, "link"))
        for what, arguments, cwd, expected in cases:
            with self.subTest(what):
                code, out, err = self.call(*arguments, cwd=cwd, keys=POOL_AND_OUT)
                self.assertEqual(code, expected, out.decode(errors="replace"))
                self.assertEqual(len(out.split(b"\n")), 26)  # the last screen

    def test_the_host_names_a_drive_given_by_a_relative_path_whole(self):
        here = self.scratch()
        os.makedirs(os.path.join(here, "empty"))
        code, _, err = self.call("./empty", cwd=here, keys=POOL_AND_OUT)
        self.assertEqual((code, err), (2, "letter: pool.dat is not in %s/empty; letter-check ./empty lists every file "
                                          "the letter looks for\n" % os.path.realpath(here)))

    def test_a_drive_is_not_read_before_a_file_is_opened(self):
        here = self.scratch()
        # One that can be entered but not listed, one that can be neither:
        # the letter starts on both; what fails, fails at the first open.
        for mode in (0o311, 0o000):
            with self.subTest(mode=oct(mode)):
                disk = self.pool_disk(os.path.join(here, "disk%o" % mode))
                os.chmod(disk, mode)
                self.addCleanup(os.chmod, disk, 0o755)
                code, out, err = self.call(disk)
                self.assertEqual((code, err), (255, ""))
                self.assertIn(b"---- Press Enter ----", out)


class InATerminal(TmuxCase):
    def test_a_wrong_call_draws_nothing_and_leaves_the_terminal_alone(self):
        for arguments, code, first in [(["--bogus"], 64, "letter: unknown option '--bogus'"),
                                       (["--help"], 0, "Usage: letter [DRIVE]")]:
            with self.subTest(arguments=arguments):
                pane = self.pane(self.scratch(), arguments=arguments, name="args")
                self.assertEqual(pane.status(), code)
                lines = pane.lines()
                self.assertTrue(lines[0].startswith(first), lines)
                if code != 0:
                    self.assertEqual(lines[1:], [""] * (len(lines) - 1))
                self.assertModesRestored(pane)

    def test_the_letter_on_a_drive_named(self):
        disk = os.path.join(self.scratch(), "disk")
        os.makedirs(disk)
        with open(os.path.join(disk, "pool.dat"), "wb") as file:
            file.write(b"Cannonball!\r\n")
        pane = self.pane(self.scratch(), arguments=[disk], name="args")
        pane.through_introduction()
        pane.answer("1", "12:")
        pane.answer("12", "Cannonball!")
        pane.send("C-c")
        self.assertEqual(pane.status(), 255)
        self.assertModesRestored(pane)


if __name__ == "__main__":
    main()
