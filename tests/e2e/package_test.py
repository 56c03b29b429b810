"""`make deb` on a fresh clone: the Debian package's control data and files,
and the program unpacked from it reading the disk that comes with it. Where
the test may change the machine it runs on (as root, with CI or
LETTER_INSTALL_TEST set), the package is also installed with apt-get and
removed again."""

import glob
import gzip
import os
import re
import shutil
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree

from harness import Case, copy_working_tree, installed_files, main, not_here, project_version

# Keys that open the first story and then run out: Ctrl-Break (255) once the
# story was found, 002 if it was not.
OPEN_A_STORY = b"\r\r\r1\r1\r"
DISK = "usr/share/games/letter/disk"
# A maintainer with a character a shell would take apart.
MAINTAINER = "Ann O'Neil <ann@example.net>"
PROGRAMS = ("usr/games/letter", "usr/games/letter-check", "usr/games/letter-page")

# The tags lintian may give the package, each with why it stays; any other
# tag fails the test.
ACCEPTED_TAGS = {
    # docs/copyright names the holders but no years: only the letter's
    # author can give them, with the licence.
    "copyright-without-copyright-notice": lambda hint: True,
    # lintian reads runs of letters in the machine code as words; such a
    # "word" is nowhere in the sources.
    "spelling-error-in-binary": lambda hint: not Package.in_sources(hint.split()[0]),
    # lintian takes every HTML file for documentation; this one is the page
    # letter-page writes its pages from, data the program reads.
    "package-contains-documentation-outside-usr-share-doc": lambda hint: hint == "[usr/share/games/letter/letter.html]",
}


def run(command, **options):
    return subprocess.run(command, capture_output=True, timeout=options.pop("timeout", 120), **options)


class Package(Case):
    needs = ("make", "cmake", "ninja", "dpkg", "dpkg-deb", "dpkg-shlibdeps", "file")

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.work = cls.class_scratch("deb")
        clone = copy_working_tree(cls.source, os.path.join(cls.work, "letter"))
        # A make of its own: nothing of the make that runs the tests.
        env = {name: value for name, value in os.environ.items()
               if name not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
        done = run(["make", "deb", "MAINTAINER=" + MAINTAINER], cwd=clone, env=env, stdin=subprocess.DEVNULL,
                   timeout=900)
        if done.returncode != 0:
            raise AssertionError("make deb failed:\n" + done.stderr.decode(errors="replace"))
        debs = glob.glob(os.path.join(clone, "build", "deb", "*.deb"))
        if len(debs) != 1:
            raise AssertionError("make deb made %r" % debs)
        cls.deb = debs[0]
        cls.unpacked = os.path.join(cls.work, "unpacked")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.unpacked], check=True)
        cls.disk_names = sorted(os.listdir(os.path.join(clone, "disk")))

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name], check=True).stdout.decode().strip()

    def test_control_data(self):
        version = project_version(self.source)
        architecture = run(["dpkg", "--print-architecture"], check=True).stdout.decode().strip()
        self.assertEqual(os.path.basename(self.deb), "letter_%s_%s.deb" % (version, architecture))
        for name, expected in [("Package", "letter"), ("Version", version), ("Architecture", architecture),
                               ("Section", "games"), ("Priority", "optional")]:
            self.assertEqual(self.field(name), expected, name)
        self.assertEqual(self.field("Maintainer"), MAINTAINER)
        self.assertTrue(self.field("Description").startswith("personal letter from a DOS floppy"))
        # Read off the program by dpkg-shlibdeps: the C library and terminfo,
        # each with the least version the program needs.
        depends = {re.match(r"[a-z0-9.+-]+", part.strip()).group(0): part.strip()
                   for part in self.field("Depends").split(",")}
        self.assertIn("libc6", depends)
        self.assertTrue({"libtinfo6", "libncursesw6"} & set(depends), depends)
        self.assertRegex(depends["libc6"], r"^libc6 \(>= [0-9.]+\)$")
        self.assertFalse([name for name in depends if "asan" in name or "ubsan" in name or "gtest" in name])

    def test_files(self):
        listing = run(["dpkg-deb", "-c", self.deb], check=True).stdout.decode().splitlines()
        files, folders = {}, {}
        for line in listing:
            mode, owner, _, _, _, path = line.split(None, 5)
            self.assertEqual(owner, "root/root", line)
            path = path[2:].rstrip("/")  # "./usr/games/letter"
            (folders if mode.startswith("d") else files)[path] = mode
        expected = {name: "-rwxr-xr-x" if name in PROGRAMS else "-rw-r--r--"
                    for name in installed_files("usr", self.disk_names)}
        self.assertEqual(files, expected)
        self.assertEqual(set(folders.values()), {"drwxr-xr-x"})

    def test_the_unpacked_program_reads_the_disk_it_came_with(self):
        letter = os.path.join(self.unpacked, "usr/games/letter")
        done = run([letter, os.path.join(self.unpacked, DISK)], input=OPEN_A_STORY)
        self.assertEqual(done.returncode, 255, done.stdout.decode(errors="replace"))
        self.assertNotIn(b"Runtime error", done.stdout)
        self.assertEqual(run([letter, "--version"]).stdout.decode(), "letter %s\n" % self.field("Version"))
        done = run([os.path.join(self.unpacked, "usr/games/letter-check"), os.path.join(self.unpacked, DISK)])
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))
        # letter-page finds the page it came with beside itself, and writes
        # the sample disk's page as the package holds it.
        written = os.path.join(self.work, "sample.html")
        done = run([os.path.join(self.unpacked, "usr/games/letter-page"), "--output", written,
                    os.path.join(self.unpacked, DISK)])
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        with open(written, "rb") as mine, open(os.path.join(self.unpacked, "usr/share/games/letter/letter.html"),
                                               "rb") as packaged:
            self.assertEqual(mine.read(), packaged.read())
        # Stripped, as Debian ships programs.
        self.assertIn("stripped", run(["file", letter]).stdout.decode())
        self.assertNotIn("not stripped", run(["file", letter]).stdout.decode())

    def test_the_manual_page_is_compressed_as_debian_wants(self):
        with open(os.path.join(self.unpacked, "usr/share/man/man6/letter.6.gz"), "rb") as file:
            header = file.read(10)
        # gzip -9n: no file name, no time, best compression.
        self.assertEqual(header[:3], b"\x1f\x8b\x08")
        self.assertEqual(header[3] & 0x08, 0, "a file name in the header")
        self.assertEqual(header[4:8], bytes(4), "a time in the header")
        self.assertEqual(header[8], 2, "not the best compression")
        with gzip.open(os.path.join(self.unpacked, "usr/share/man/man6/letter.6.gz")) as file:
            page = file.read()
        self.assertIn(b"/usr/share/games/letter/disk", page)
        if shutil.which("groff"):
            done = run(["groff", "-man", "-ww", "-z"], input=page)
            self.assertEqual((done.returncode, done.stderr), (0, b""))

    def test_the_changelog_is_this_version_by_its_maintainer(self):
        path = os.path.join(self.unpacked, "usr/share/doc/letter/changelog.gz")
        with open(path, "rb") as file:
            self.assertEqual(file.read(10)[3:9], b"\x00\x00\x00\x00\x00\x02", "not gzip -9n")
        with gzip.open(path, "rt") as file:
            lines = file.read().splitlines()
        self.assertEqual(lines[0], "letter (%s) unstable; urgency=medium" % project_version(self.source))
        self.assertRegex(lines[-1], r"^ -- %s  [A-Z][a-z]{2}, \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d \+0000$"
                         % re.escape(MAINTAINER))

    def test_the_programs_are_built_as_debian_builds_its_own(self):
        if not shutil.which("readelf"):
            raise unittest.SkipTest("readelf not installed")
        for name in PROGRAMS:
            with self.subTest(name):
                program = os.path.join(self.unpacked, name)
                sections = run(["readelf", "-W", "-S", program], check=True).stdout.decode()
                self.assertNotIn(" .comment ", sections)
                self.assertNotIn(" .debug_info ", sections)
                dynamic = run(["readelf", "-W", "-d", program], check=True).stdout.decode()
                self.assertRegex(dynamic, r"\(FLAGS\)\s+BIND_NOW")
                self.assertIn("Type:                              DYN", run(["readelf", "-h", program]).stdout.decode())
                symbols = run(["readelf", "-W", "--dyn-syms", program], check=True).stdout.decode()
                self.assertIn("__stack_chk_fail", symbols)
                self.assertRegex(symbols, r"\b__\w+_chk\b", "no fortified function")

    def test_the_desktop_entry_and_appstream_data_are_valid(self):
        for tool in ("desktop-file-validate", "appstreamcli"):
            if not shutil.which(tool):
                raise unittest.SkipTest(tool + " not installed")
        entry = os.path.join(self.unpacked, "usr/share/applications/letter.desktop")
        done = run(["desktop-file-validate", entry])
        self.assertEqual((done.returncode, done.stdout + done.stderr), (0, b""))
        with open(entry) as file:
            fields = dict(line.split("=", 1) for line in file.read().splitlines() if "=" in line)
        self.assertEqual(fields["Terminal"], "true")
        self.assertEqual(fields["Exec"], "letter")
        self.assertEqual(fields["Categories"].split(";")[0], "Game")
        # The tree as installed: the data, the entry it launches and the icon
        # it names, found together. A missing content rating is a note only;
        # what the letter holds is its author's to rate.
        done = run(["appstreamcli", "validate-tree", "--no-net", self.unpacked])
        self.assertEqual(done.returncode, 0, done.stdout.decode() + done.stderr.decode())
        notes = [line for line in done.stdout.decode().splitlines() if re.match(r"\s*[EWI]: ", line)]
        self.assertEqual([note for note in notes if "content-rating-missing" not in note], [])
        (metainfo,) = glob.glob(os.path.join(self.unpacked, "usr/share/metainfo/*.metainfo.xml"))
        component = ElementTree.parse(metainfo).getroot()
        self.assertEqual(component.get("type"), "console-application")
        self.assertEqual(os.path.basename(metainfo), component.findtext("id") + ".metainfo.xml")
        provided = [binary.text for binary in component.iterfind("provides/binary")]
        self.assertEqual(provided, ["letter", "letter-check", "letter-page"])
        self.assertTrue({os.path.basename(name) for name in PROGRAMS} <= set(provided))
        self.assertEqual(component.find("releases/release").get("version"), project_version(self.source))

    def test_lintian_finds_nothing_but_what_the_author_must_settle(self):
        if not shutil.which("lintian"):
            raise unittest.SkipTest("lintian not installed")
        done = run(["lintian", "--display-info", "--no-tag-display-limit", self.deb], timeout=600)
        tags = [re.match(r"([EWIPX]): letter(?: \w+)?: (\S+) ?(.*)$", line).groups()
                for line in done.stdout.decode().splitlines() if re.match(r"[EWIPX]: ", line)]
        unexpected = [" ".join(tag) for tag in tags if not ACCEPTED_TAGS.get(tag[1], lambda hint: False)(tag[2])]
        self.assertEqual(unexpected, [], done.stdout.decode())

    @classmethod
    def in_sources(cls, word):
        """Whether `word` stands as a word anywhere in the program's sources."""
        pattern = re.compile(r"\b%s\b" % re.escape(word), re.I)
        for top, _, names in os.walk(os.path.join(cls.source, "src")):
            for name in names:
                with open(os.path.join(top, name), encoding="utf-8", errors="replace") as file:
                    if pattern.search(file.read()):
                        return True
        return False

    def test_installs_and_removes_with_apt(self):
        if os.geteuid() != 0 or not (os.environ.get("CI") or os.environ.get("LETTER_INSTALL_TEST")):
            raise not_here("installs for real only as root on a machine for tests (CI or LETTER_INSTALL_TEST)")
        if not shutil.which("apt-get"):
            raise unittest.SkipTest("no apt-get")
        status = run(["dpkg-query", "-W", "-f=${db:Status-Status}", "letter"]).stdout.decode()
        if status == "installed" or os.path.exists("/usr/games/letter"):
            raise not_here("a letter is installed already; it is left alone")
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        done = run(["apt-get", "install", "-y", "-q", self.deb], env=env, stdin=subprocess.DEVNULL, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace"))
        try:
            done = run(["/usr/games/letter", "/usr/share/games/letter/disk"], input=OPEN_A_STORY)
            self.assertEqual(done.returncode, 255, done.stdout.decode(errors="replace"))
            self.assertNotIn(b"Runtime error", done.stdout)
            listed = run(["dpkg", "-L", "letter"], check=True).stdout.decode().split()
            self.assertIn("/usr/share/man/man6/letter.6.gz", listed)
        finally:
            done = run(["apt-get", "purge", "-y", "-q", "letter"], env=env, stdin=subprocess.DEVNULL, timeout=600)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        for path in ("/usr/games/letter", "/usr/share/games/letter", "/usr/share/doc/letter",
                     "/usr/share/man/man6/letter.6.gz"):
            self.assertFalse(os.path.lexists(path), path)


if __name__ == "__main__":
    main()
