"""letter-page as an author runs it: the page it writes for a disk, the
checks' report in letter-check's words, its exit codes, what it refuses
without leaving a file behind, and an image as the drive. The installed
program is tried in setup_test.py."""
import os
import re
import shutil
import subprocess
import unittest

from harness import Case, main, project_version


def run(command, **options):
    return subprocess.run(command, capture_output=True, timeout=options.pop("timeout", 120), **options)


def without_drive(page):
    """The page with its disk block and title taken out: what every page of
    the letter has in common."""
    page = re.sub(rb'(<script type="text/plain" id="letter-disk">)[^<]*', rb"\1", page)
    page = re.sub(rb"(<title>)[^<]*", rb"\1", page, count=1)
    return re.sub(rb'(<h1 id="title" class="unseen">)[^<]*', rb"\1", page, count=1)


def disk_block(page):
    text = re.search(rb'<script type="text/plain" id="letter-disk">([^<]*)</script>', page).group(1)
    return [line.split(b" ") for line in text.split(b"\n") if line]


class LetterPage(Case):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        built = os.path.dirname(cls.letter)
        cls.writer = os.path.join(built, "letter-page")
        cls.checker = os.path.join(built, "letter-check")
        # The web build's page; a sanitizer build has none of its own.
        cls.template = os.environ.get("LETTER_PAGE_TEMPLATE") or os.path.join(cls.source, "build", "web", "letter.html")
        if not os.path.exists(cls.template):
            raise unittest.SkipTest("no page to write from: make web")
        cls.env = dict(os.environ, LETTER_PAGE_TEMPLATE=cls.template)

    def write(self, *arguments, cwd=None):
        done = run([self.writer] + list(arguments), env=self.env, cwd=cwd)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def fixture(self):
        """The sample disk with two faults an author makes: a poem saved with
        Unix line ends, and a story that runs on too long."""
        disk = self.sample_disk()
        on_disk = {name.lower(): name for name in os.listdir(disk)}
        with open(os.path.join(disk, on_disk["dreams.dat"]), "wb") as file:
            file.write(b"".join(b"Dreams line %d\n" % i for i in range(30)))
        with open(os.path.join(disk, on_disk["pool.dat"]), "wb") as file:
            file.write(b"".join(b"Pool line %d\r\n" % i for i in range(40)))
        return disk

    def test_the_page_carries_the_disk_and_the_checks_speak_as_letter_check(self):
        disk = self.fixture()
        out = os.path.join(self.scratch(), "anna.html")
        code, report, err = self.write("--title", "For  Anna & <you>", "--output", out, disk)
        self.assertEqual((code, err), (1, ""))
        checked = run([self.checker, disk])
        self.assertEqual(checked.returncode, 1)
        lines = report.splitlines()
        self.assertEqual("\n".join(lines[:-1]) + "\n", checked.stdout.decode())
        self.assertEqual(lines[-1], "Wrote %s, 75 files on its drive A." % out)
        with open(out, "rb") as file:
            page = file.read()
        with open(self.template, "rb") as file:
            sample = file.read()
        # Only the disk block and the title set it apart from the letter's own page.
        self.assertEqual(without_drive(page), without_drive(sample))
        self.assertIn(b"<title>For Anna &amp; &lt;you&gt;</title>", page)
        self.assertIn(b'<h1 id="title" class="unseen">For Anna &amp; &lt;you&gt;</h1>', page)
        import base64
        files = {name.decode(): base64.b64decode(data) for name, data in disk_block(page)}
        self.assertEqual(len(files), 75)
        on_disk = {name.lower(): name for name in os.listdir(disk)}
        for name, data in files.items():
            with open(os.path.join(disk, on_disk[name.lower()]), "rb") as file:
                self.assertEqual(data, file.read(), name)

    def test_a_disk_adds_little_more_than_its_size(self):
        # 75 files of 100 KB together, in the sample disk's names.
        disk = self.sample_disk()
        for name in os.listdir(disk):
            with open(os.path.join(disk, name), "wb") as file:
                file.write((b"Line of a letter\r\n" * 76)[: 100 * 1024 // 75])
        empty = self.sample_disk()
        for name in os.listdir(empty)[1:]:
            os.remove(os.path.join(empty, name))
        folder = self.scratch()
        self.assertIn(self.write("-o", os.path.join(folder, "full.html"), disk)[0], (0, 1))
        self.write("-o", os.path.join(folder, "one.html"), empty)
        growth = os.path.getsize(os.path.join(folder, "full.html")) - os.path.getsize(os.path.join(folder, "one.html"))
        self.assertLessEqual(growth, 140 * 1024)

    def test_an_image_gives_the_page_of_the_folder_it_was_made_from(self):
        if shutil.which("mformat") is None or shutil.which("mcopy") is None:
            self.skipTest("mtools not installed")
        disk = self.fixture()
        image = os.path.join(self.scratch(), "letter.img")
        subprocess.run(["mformat", "-C", "-f", "1440", "-i", image, "::"], check=True)
        names = sorted(os.listdir(disk))
        subprocess.run(["mcopy", "-i", image] + [os.path.join(disk, name) for name in names] + ["::"], check=True)
        folder = self.scratch()
        from_folder, from_image = os.path.join(folder, "folder.html"), os.path.join(folder, "image.html")
        self.assertEqual(self.write("-o", from_folder, disk)[0], 1)
        code, report, err = self.write("-o", from_image, image)
        self.assertEqual((code, err), (1, ""))
        with open(from_folder, "rb") as a, open(from_image, "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_bad_input_leaves_no_file_behind(self):
        folder = self.scratch()
        disk = self.sample_disk()
        empty = os.path.join(folder, "empty")
        os.mkdir(empty)
        junk = os.path.join(folder, "junk.img")
        with open(junk, "wb") as file:
            file.write(os.urandom(1024))
        plain_file = os.path.join(folder, "plain")
        with open(plain_file, "w") as file:
            file.write("not a folder")
        out = os.path.join(folder, "out", "letter.html")
        os.mkdir(os.path.dirname(out))
        cases = [
            ("a drive that is not there", ["-o", out, os.path.join(folder, "nowhere")], "nowhere"),
            ("an image that is not FAT", ["-o", out, junk], "junk.img"),
            ("a folder with none of the names", ["-o", out, empty], "empty"),
            ("a title that is not UTF-8", ["-o", out, "--title", b"caf\xe9".decode("latin1"), disk], "title"),
            ("an output in a folder that is not there", ["-o", os.path.join(folder, "no", "x.html"), disk], "x.html"),
            ("an output under a file", ["-o", os.path.join(plain_file, "x.html"), disk], "x.html"),
            ("the template itself", ["-o", self.template, disk], os.path.basename(self.template)),
            ("an unknown option", ["--colour", disk], "--colour"),
        ]
        with open(self.template, "rb") as file:
            template_before = file.read()
        for what, arguments, named in cases:
            with self.subTest(what):
                if what == "a title that is not UTF-8":
                    done = run([self.writer] + [a.encode("latin1") if isinstance(a, str) and a.startswith("caf")
                                                else a for a in arguments], env=self.env)
                    code, err = done.returncode, done.stderr.decode(errors="replace")
                else:
                    code, _, err = self.write(*arguments)
                self.assertEqual(code, 2, err)
                self.assertIn(named, err)
                self.assertTrue(err.startswith("letter-page: "), err)
                self.assertEqual(os.listdir(os.path.dirname(out)), [])
                self.assertEqual(sorted(os.listdir(folder)), ["empty", "junk.img", "out", "plain"])
        with open(self.template, "rb") as file:
            self.assertEqual(file.read(), template_before)

    def test_a_failed_write_keeps_the_page_that_was_there(self):
        folder = self.scratch()
        out = os.path.join(folder, "letter.html")
        self.assertEqual(self.write("-o", out, self.sample_disk())[0], 0)
        with open(out, "rb") as file:
            before = file.read()
        self.assertEqual(self.write("-o", out, os.path.join(folder, "nowhere"))[0], 2)
        with open(out, "rb") as file:
            self.assertEqual(file.read(), before)
        self.assertEqual(os.listdir(folder), ["letter.html"])

    def test_writes_letter_html_in_the_current_folder_from_it(self):
        disk = self.sample_disk()
        code, report, _ = self.write(cwd=disk)
        self.assertEqual(code, 0)
        self.assertTrue(os.path.exists(os.path.join(disk, "letter.html")))
        # The page it wrote is not one of the letter's files: a second run
        # writes the same page.
        with open(os.path.join(disk, "letter.html"), "rb") as file:
            first = file.read()
        self.assertEqual(self.write(cwd=disk)[0], 0)
        with open(os.path.join(disk, "letter.html"), "rb") as file:
            self.assertEqual(file.read(), first)

    def test_help_and_version(self):
        for option in ("--help", "-h"):
            code, out, err = self.write(option)
            self.assertEqual((code, err), (0, ""))
            self.assertTrue(out.startswith("Usage: letter-page [--output FILE] [--title TEXT] [DRIVE]\n"), out)
        self.assertEqual(self.write("--version"), (0, "letter-page %s\n" % project_version(self.source), ""))


if __name__ == "__main__":
    main()
