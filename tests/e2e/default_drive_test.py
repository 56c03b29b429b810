"""Drive A when none is named, for a letter installed with `make install`
(staged with DESTDIR, from a fresh clone): the folder it is started in when
that holds any of the letter's files, else the sample disk installed with
it, else the folder all the same, and then the line after the run-time error
says which folder that was and what lists every file the letter looks for.
Nothing of a disk is opened before the reader chooses an item."""

import os
import re
import shutil
import subprocess
import unittest

from harness import Case, copy_working_tree, data_file_names, main, make_disk

INTRODUCTION = b"\r\r\r"
FIRST_STORY = INTRODUCTION + b"1\r1\r"


class InstalledLetter(Case):
    needs = ("make", "cmake", "ninja", "c++", "pkg-config", "gzip")

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.work = cls.class_scratch("default-drive")
        clone = copy_working_tree(cls.source, os.path.join(cls.work, "letter"))
        cls.stage = os.path.join(cls.work, "stage")
        done = subprocess.run(["make", "install", "PREFIX=/usr", "DESTDIR=" + cls.stage], cwd=clone,
                              capture_output=True, timeout=900)
        if done.returncode != 0:
            raise AssertionError("make install failed:\n" + done.stderr.decode(errors="replace"))
        cls.installed = os.path.join(cls.stage, "usr/games/letter")
        cls.checker = os.path.join(cls.stage, "usr/games/letter-check")
        cls.sample = os.path.join(cls.stage, "usr/share/games/letter/disk")

    def run_letter(self, cwd, keys=FIRST_STORY, letter=None):
        done = subprocess.run([letter or self.installed], input=keys, capture_output=True, cwd=cwd, timeout=30)
        return done.returncode, done.stdout.decode("utf-8", errors="replace"), done.stderr.decode(errors="replace")

    def a_line_of_the_first_story(self):
        """The last line of the sample disk's first story: its first may
        scroll away above the footer."""
        name = next(name for name in os.listdir(self.sample) if name.lower() == "newspapr.dat")
        with open(os.path.join(self.sample, name), "rb") as file:
            lines = [line.strip() for line in file.read().decode("cp437").split("\r\n")]
        return [line for line in lines if line][-1]

    def test_started_in_an_empty_folder_it_reads_the_disk_it_came_with(self):
        code, out, err = self.run_letter(self.scratch())
        # The story shows, then the input ends: Ctrl-Break.
        self.assertEqual((code, err), (255, ""), out)
        self.assertIn(self.a_line_of_the_first_story(), out)
        # letter-check, started there, looks at the same disk.
        done = subprocess.run([self.checker], capture_output=True, cwd=self.scratch(), timeout=60)
        self.assertEqual((done.returncode, done.stdout), (0, b"All 75 items are there and show whole.\n"))
        # Both say which disk that is.
        for program in (self.installed, self.checker):
            with self.subTest(program=os.path.basename(program)):
                help_text = subprocess.run([program, "--help"], capture_output=True, timeout=30).stdout.decode()
                self.assertIn("\n  %s\n" % os.path.realpath(self.sample), help_text)

    def test_started_in_a_folder_of_the_letters_files_it_reads_that_folder(self):
        folder = make_disk(os.path.join(self.scratch(), "disk"), data_file_names(self.data_files))
        code, out, err = self.run_letter(folder)
        self.assertEqual((code, err), (255, ""), out)
        self.assertIn("newspapr.dat", out)  # the fixture's story names itself
        self.assertNotIn(self.a_line_of_the_first_story(), out)
        # Any one of them is enough, in any case: an author's folder, half done.
        only = os.path.join(self.scratch(), "half")
        os.makedirs(only)
        with open(os.path.join(only, "POOL.DAT"), "wb") as file:
            file.write(b"Cannonball!\r\n")
        code, out, err = self.run_letter(only)
        self.assertEqual(code, 2, out)
        self.assertEqual(err, "letter: newspapr.dat is not in %s; letter-check lists every file the letter looks "
                              "for\n" % only)
        done = subprocess.run([self.checker, "--quiet"], capture_output=True, cwd=only, timeout=60)
        self.assertEqual((done.returncode, done.stdout), (1, b"74\n"))

    def test_with_neither_the_line_names_the_folder_and_letter_check(self):
        # The program without the disk it was installed with.
        bare = os.path.join(self.scratch(), "usr", "games")
        os.makedirs(bare)
        letter = shutil.copy2(self.installed, os.path.join(bare, "letter"))
        here = self.scratch()
        code, out, err = self.run_letter(here, letter=letter)
        self.assertEqual(code, 2, out)
        self.assertRegex(out, r"Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.")
        self.assertEqual(err, "letter: newspapr.dat is not in %s; letter-check lists every file the letter looks "
                              "for\n" % here)

    def test_no_data_file_is_opened_before_the_first_item(self):
        if shutil.which("strace") is None:
            self.skipTest("strace not installed")
        probe = subprocess.run(["strace", "-o", "/dev/null", "true"], capture_output=True)
        if probe.returncode != 0:
            self.skipTest("strace cannot trace here: " + probe.stderr.decode().strip())
        names = {name.lower() for name in data_file_names(self.data_files)}
        folder = make_disk(os.path.join(self.scratch(), "disk"), sorted(names))
        for what, cwd in (("a folder of the letter's files", folder), ("the disk it came with", self.scratch())):
            with self.subTest(what):
                trace = os.path.join(self.scratch(), "trace")
                env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
                done = subprocess.run(["strace", "-f", "-qq", "-s", "256", "-e", "trace=%file", "-o", trace,
                                       self.installed], input=INTRODUCTION + b"99\r", cwd=cwd, env=env,
                                      capture_output=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
                opened = []
                with open(trace, errors="replace") as lines:
                    for line in lines:
                        match = re.search(r'\b(open|openat|openat2)\(.*?"([^"]*)"', line)
                        if match and os.path.basename(match.group(2)).lower() in names:
                            opened.append(line.strip())
                self.assertEqual(opened, [], "data files opened before any item was chosen")


if __name__ == "__main__":
    main()
