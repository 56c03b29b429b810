"""A newcomer's first commands on a fresh clone: `make run` builds and reads
the letter with only a compiler, CMake, Ninja and ncurses (the tools of the
tests and of the page are not on PATH, and any call to one is recorded), and
`make install` and `make uninstall` put the letter in place and take it away
again. Also the set-up script on its own, against a package manager of the
test's making: what each command asks for, and what it says when a package
cannot be installed."""

import filecmp
import gzip
import os
import shutil
import subprocess
import unittest

from harness import MAIN_HEADER, Case, copy_working_tree, main

# What building and installing the letter may run, by name on PATH. The
# compiler finds its assembler and linker there too.
BUILD_TOOLS = ["make", "cmake", "ninja", "c++", "g++", "cc", "gcc", "as", "ld", "ar", "ranlib", "pkg-config", "pkgconf",
               "sh", "bash", "env", "dpkg-query", "id", "grep", "sort", "awk", "mktemp", "rm", "tail", "sed",
               "dirname", "cat", "gzip"]
# What it must never run: the tools of the tests, the benchmarks and the page,
# and the installer (everything the build needs is already there).
FOREIGN_TOOLS = ["em++", "emcc", "emcmake", "emconfigure", "emmake", "node", "nodejs", "npm", "npx", "chromium",
                 "chromium-browser", "clang", "clang++", "clang-14", "tmux", "strace", "python3", "python",
                 "mformat", "mcopy", "mkfs.fat", "groff", "hyperfine", "valgrind", "apt-get", "apt", "sudo"]
STUB = """#!/bin/sh
printf '%%s\\n' "$(basename "$0") $*" >> "%s"
exit 127
"""


class FreshClone(Case):
    needs = ("make", "cmake", "ninja", "c++", "pkg-config", "gzip")

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.work = cls.class_scratch("clone")
        cls.clone = copy_working_tree(cls.source, os.path.join(cls.work, "letter"))
        cls.calls = os.path.join(cls.work, "foreign-calls")
        cls.path = os.path.join(cls.work, "bin")
        os.makedirs(cls.path)
        for tool in BUILD_TOOLS:
            found = shutil.which(tool)
            if found:
                os.symlink(found, os.path.join(cls.path, tool))
        for tool in FOREIGN_TOOLS:
            stub = os.path.join(cls.path, tool)
            with open(stub, "w") as file:
                file.write(STUB % cls.calls)
            os.chmod(stub, 0o755)

    def make(self, *arguments, keys=b""):
        """make in the clone, as a newcomer without the test tools runs it:
        (exit code, standard output, standard error)."""
        env = {"PATH": self.path, "HOME": self.work, "LANG": "C.UTF-8"}
        done = subprocess.run(["make"] + list(arguments), cwd=self.clone, input=keys, capture_output=True,
                              env=env, timeout=900)
        return done.returncode, done.stdout.decode("utf-8", errors="replace"), done.stderr.decode(errors="replace")

    def assertNoForeignCalls(self):
        calls = ""
        if os.path.exists(self.calls):
            with open(self.calls) as file:
                calls = file.read()
        self.assertEqual(calls, "", "tools of the tests or the page were called")

    def test_make_run_needs_only_the_build_tools_and_ends_with_0(self):
        cases = [
            ("99 at the main menu", b"\r\r\r99\r", "What is your choice? 99"),
            ("the end of the input", b"\r\r\r", "^C"),
            ("a run-time error", b"\r\r\r12abc\r", "Runtime error 106 at "),
        ]
        for what, keys, expected in cases:
            with self.subTest(what):
                code, out, err = self.make("run", keys=keys)
                self.assertEqual(code, 0, err)
                # Standard output is the letter's last screen and nothing else.
                lines = out.split("\n")
                self.assertEqual(len(lines), 26, out)
                self.assertEqual(lines[0], MAIN_HEADER)
                self.assertIn(expected, out)
                self.assertNotIn("make:", out + err)
        self.assertNoForeignCalls()
        built = os.path.join(self.clone, "build")
        self.assertTrue(os.access(os.path.join(built, "letter"), os.X_OK))
        self.assertFalse(os.path.exists(os.path.join(built, "tests")), "tests were configured")
        compiled = [name for _, _, names in os.walk(built) for name in names if name.endswith(".o")]
        self.assertFalse([name for name in compiled if "test" in name], compiled)

    def test_make_install_and_uninstall(self):
        stage = os.path.join(self.work, "stage")
        # The page letter-page writes from is made by emscripten, which this
        # clone may not run: the page of the build under test stands in for
        # its own make web.
        page = os.path.join(os.environ.get("LETTER_BUILD", os.path.join(self.source, "build")), "web", "letter.html")
        has_page = os.path.exists(page)
        if has_page:
            os.makedirs(os.path.join(self.clone, "build", "web"), exist_ok=True)
            shutil.copy(page, os.path.join(self.clone, "build", "web", "letter.html"))
        code, out, err = self.make("install", "PREFIX=/usr", "DESTDIR=" + stage)
        self.assertEqual(code, 0, err)
        self.assertNoForeignCalls()

        disk = os.path.join(self.clone, "disk")
        names = sorted(os.listdir(disk))
        expected = {"usr/games/letter", "usr/games/letter-check", "usr/games/letter-page",
                    "usr/share/man/man6/letter.6.gz", "usr/share/man/man6/letter-check.6.gz",
                    "usr/share/man/man6/letter-page.6.gz", "usr/share/doc/letter/copyright"}
        expected |= {"usr/share/games/letter/disk/" + name for name in names}
        if has_page:
            expected.add("usr/share/games/letter/letter.html")
        installed = {os.path.relpath(os.path.join(top, name), stage)
                     for top, _, files in os.walk(stage) for name in files}
        self.assertEqual(installed, expected)
        installed_disk = os.path.join(stage, "usr/share/games/letter/disk")
        self.assertEqual(filecmp.cmpfiles(disk, installed_disk, names, shallow=False)[0], names)
        for name, mode in [("usr/games/letter", 0o755), ("usr/share/man/man6/letter.6.gz", 0o644),
                           ("usr/share/games/letter/disk/" + names[0], 0o644), ("usr/share/games/letter/disk", 0o755)]:
            self.assertEqual(os.stat(os.path.join(stage, name)).st_mode & 0o7777, mode, name)

        # The installed letter reads the installed disk: a story is opened,
        # then the input ends (Ctrl-Break, 255); a missing file would be 002.
        letter = os.path.join(stage, "usr/games/letter")
        done = subprocess.run([letter, installed_disk], input=b"\r\r\r1\r1\r", capture_output=True, timeout=30)
        self.assertEqual(done.returncode, 255, done.stdout.decode(errors="replace"))
        self.assertNotIn(b"Runtime error", done.stdout)
        # And the installed checker finds the installed disk whole.
        done = subprocess.run([os.path.join(stage, "usr/games/letter-check"), "--quiet", installed_disk],
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))

        # The installed letter-page writes the installed disk's page from the
        # page installed beside it, with no build tree to fall back on.
        if has_page:
            away = os.path.join(self.work, "build-away")
            os.rename(os.path.join(self.clone, "build"), away)
            try:
                written = os.path.join(self.work, "written.html")
                done = subprocess.run([os.path.join(stage, "usr/games/letter-page"), "--output", written,
                                       installed_disk], capture_output=True, timeout=60,
                                      env={"PATH": self.path, "LANG": "C.UTF-8"})
                self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
                with open(written, "rb") as mine, open(page, "rb") as built:
                    self.assertTrue(mine.read() == built.read(), "the installed letter-page wrote another page")
            finally:
                os.rename(away, os.path.join(self.clone, "build"))

        # The manual page names the disk where this prefix put it.
        with gzip.open(os.path.join(stage, "usr/share/man/man6/letter.6.gz"), "rt") as page:
            text = page.read()
        self.assertIn("/usr/share/games/letter/disk", text)
        self.assertNotIn("@", text)

        # A staged install is taken away where it was staged, never from the
        # system: another DESTDIR is refused, and none means the one it had.
        code, out, err = self.make("uninstall", "DESTDIR=" + os.path.join(self.work, "elsewhere"))
        self.assertNotEqual(code, 0)
        self.assertIn("nothing was removed", err)
        self.assertTrue(os.path.exists(letter))
        code, out, err = self.make("uninstall")
        self.assertEqual(code, 0, err)
        left = [os.path.relpath(os.path.join(top, name), stage)
                for top, folders, files in os.walk(stage) for name in files + folders]
        # Only the shared folders stay, as they would on a system that has
        # other games and manual pages.
        self.assertEqual(sorted(left), ["usr", "usr/games", "usr/share", "usr/share/doc", "usr/share/games",
                                        "usr/share/man", "usr/share/man/man6"])


class ManualPage(Case):
    needs = ("groff",)

    def test_it_renders_without_warnings(self):
        build = os.environ.get("LETTER_BUILD")
        if not build:
            raise unittest.SkipTest("LETTER_BUILD is not set")
        with gzip.open(os.path.join(build, "letter.6.gz")) as page:
            source = page.read()
        for device in ("utf8", "ascii"):
            with self.subTest(device):
                done = subprocess.run(["groff", "-man", "-ww", "-z", "-T" + device], input=source,
                                      capture_output=True, timeout=30)
                self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))
        done = subprocess.run(["groff", "-man", "-Tutf8", "-P-cbou"], input=source, capture_output=True,
                              timeout=30)
        text = done.stdout.decode()
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "DRIVE A", "KEYS", "HEADLESS USE",
                        "EXIT STATUS", "FILES", "EXAMPLES", "SEE ALSO"):
            self.assertIn("\n" + section + "\n", text)
        # Every exit code the program can end with is explained.
        for code in ("0", "2", "3", "5", "64", "66", "74", "78", "106", "152", "157", "162", "255", "128+n"):
            self.assertRegex(text, r"\n {7}%s +\S" % code.replace("+", r"\+"))


# The package manager of a machine that has only the packages in
# FAKE_INSTALLED; every call is written to FAKE_LOG. apt-get fails as
# FAKE_APT says: "never", "always", or "at first" (until the lists are read
# again), with as much noise as the real one.
FAKE_DPKG_QUERY = r"""#!/bin/sh
printf '%s\n' "dpkg-query $*" >> "$FAKE_LOG"
for p in "$@"; do
  case "$p" in -*) continue ;; esac
  case " $FAKE_INSTALLED " in *" $p "*) echo "$p installed" ;; *) echo "$p not-installed" ;; esac
done
"""
FAKE_APT_GET = r"""#!/bin/sh
printf '%s\n' "apt-get $*" >> "$FAKE_LOG"
noise() { for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do echo "Reading package lists... $i"; done; }
case "$*" in *update*) noise; touch "$FAKE_LOG.updated"; exit 0 ;; esac
case "$FAKE_APT" in
  never) noise; exit 0 ;;
  "at first") [ -e "$FAKE_LOG.updated" ] && { noise; exit 0; } ;;
esac
noise
echo "E: Unable to locate package $(echo "$*" | sed 's/.* //')"
exit 100
"""
FAKE_ID = """#!/bin/sh
echo "$FAKE_UID"
"""
FAKE_NPM = r"""#!/bin/sh
printf '%s\n' "npm $*" >> "$FAKE_LOG"
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do echo "npm notice $i"; done
echo "npm ERR! network request to https://registry.npmjs.org failed"
exit 1
"""
RUN_PACKAGES = {"build-essential", "cmake", "ninja-build", "pkg-config", "libncurses-dev"}
SHELL_TOOLS = ["sh", "bash", "env", "grep", "sort", "awk", "mktemp", "rm", "tail", "sed", "dirname", "cat",
               "basename", "touch"]


class SetupScript(Case):
    def setUp(self):
        self.root = self.scratch()
        os.makedirs(os.path.join(self.root, "tools"))
        shutil.copy2(os.path.join(self.source, "tools", "setup"), os.path.join(self.root, "tools", "setup"))
        web = os.path.join(self.root, "tests", "web")
        os.makedirs(web)
        shutil.copy2(os.path.join(self.source, "tests", "web", "package-lock.json"), web)
        self.bin = os.path.join(self.root, "bin")
        os.makedirs(self.bin)
        for tool in SHELL_TOOLS:
            if shutil.which(tool):
                os.symlink(shutil.which(tool), os.path.join(self.bin, tool))
        self.log = os.path.join(self.root, "calls")

    def fake(self, name, script):
        with open(os.path.join(self.bin, name), "w") as file:
            file.write(script)
        os.chmod(os.path.join(self.bin, name), 0o755)

    def setup(self, command, installed=(), uid=1000, apt="never", sudo=False):
        """tools/setup COMMAND on the fake machine: (exit code, stderr lines,
        the calls made)."""
        self.fake("dpkg-query", FAKE_DPKG_QUERY)
        self.fake("apt-get", FAKE_APT_GET)
        self.fake("id", FAKE_ID)
        self.fake("npm", FAKE_NPM)
        if sudo:
            # A sudo that asks nothing and runs the command as root.
            self.fake("sudo", '#!/bin/sh\nprintf "%s\\n" "sudo $*" >> "$FAKE_LOG"\n[ "$1" = -n ] && shift\nexec "$@"\n')
        env = {"PATH": self.bin, "FAKE_LOG": self.log, "FAKE_INSTALLED": " ".join(installed),
               "FAKE_UID": str(uid), "FAKE_APT": apt, "HOME": self.root}
        done = subprocess.run([os.path.join(self.root, "tools", "setup"), command], env=env, capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=60)
        calls = []
        if os.path.exists(self.log):
            with open(self.log) as file:
                calls = file.read().splitlines()
            os.remove(self.log)
        if os.path.exists(self.log + ".updated"):
            os.remove(self.log + ".updated")
        self.assertEqual(done.stdout, b"", "set-up writes only to standard error")
        return done.returncode, done.stderr.decode().splitlines(), calls

    def asked_for(self, command):
        """The packages COMMAND's set-up looks for."""
        _, _, calls = self.setup(command, installed=["everything"], uid=0)
        query = [call for call in calls if call.startswith("dpkg-query")]
        self.assertEqual(len(query), 1, calls)
        return {word for word in query[0].split()[1:] if not word.startswith("-") and "$" not in word}

    def test_each_command_asks_for_what_it_needs_and_no_more(self):
        run, test, web, bench, deb = (self.asked_for(command) for command in ("run", "test", "web", "bench", "deb"))
        self.assertEqual(run, RUN_PACKAGES)
        self.assertEqual(deb, RUN_PACKAGES | {"dpkg-dev", "file"})
        self.assertTrue({"emscripten", "python3-fonttools", "unifont", "fonts-unifont"} <= web, web)
        self.assertFalse({"libgtest-dev", "tmux", "clang", "chromium", "libbenchmark-dev"} & web, web)
        self.assertTrue(RUN_PACKAGES | {"libbenchmark-dev", "hyperfine", "time"} <= bench, bench)
        self.assertFalse({"emscripten", "chromium", "libgtest-dev", "clang"} & bench, bench)
        # The tests need everything but the benchmarks' own tools.
        for package in (RUN_PACKAGES | {"dpkg-dev", "file", "libgtest-dev", "tmux", "python3", "strace", "clang",
                                        "libclang-rt-14-dev", "mtools", "dosfstools", "groff", "emscripten",
                                        "chromium", "unifont", "fonts-unifont", "python3-fonttools"}):
            self.assertIn(package, test)

    def test_nothing_is_said_or_run_when_all_is_there(self):
        installed = sorted(RUN_PACKAGES)
        self.assertEqual(self.setup("run", installed=installed)[:2], (0, []))
        code, err, calls = self.setup("run", installed=installed)
        self.assertEqual([call.split()[0] for call in calls], ["dpkg-query"])

    def test_without_root_or_sudo_one_line_says_what_is_missing(self):
        installed = sorted(RUN_PACKAGES - {"libncurses-dev", "ninja-build"})
        code, err, calls = self.setup("run", installed=installed)
        self.assertEqual(code, 1)
        self.assertEqual(err, ["setup: missing libncurses-dev ninja-build; install as root with: "
                               "apt-get install libncurses-dev ninja-build"])
        self.assertFalse([call for call in calls if call.startswith("apt-get")])

    def test_root_or_sudo_installs_what_is_missing_quietly(self):
        installed = sorted(RUN_PACKAGES - {"libncurses-dev"})
        for uid, sudo in ((0, False), (1000, True)):
            with self.subTest(uid=uid, sudo=sudo):
                code, err, calls = self.setup("run", installed=installed, uid=uid, sudo=sudo)
                self.assertEqual((code, err), (0, ["setup: installing libncurses-dev"]))
                self.assertIn("apt-get -q -y install --no-install-recommends libncurses-dev", calls)
                # No terminal, so a sudo that would ask for a password fails at once.
                self.assertEqual([call for call in calls if call.startswith("sudo")],
                                 ["sudo -n env DEBIAN_FRONTEND=noninteractive apt-get -q -y install "
                                  "--no-install-recommends libncurses-dev"] if sudo else [])

    def test_package_lists_are_read_again_only_when_the_install_fails(self):
        code, err, calls = self.setup("run", installed=sorted(RUN_PACKAGES - {"cmake"}), uid=0, apt="at first")
        self.assertEqual((code, err), (0, ["setup: installing cmake"]))
        self.assertEqual([call.split()[3] for call in calls if call.startswith("apt-get")],
                         ["install", "update", "install"])

    def test_a_failed_install_shows_a_short_tail_and_one_line(self):
        code, err, calls = self.setup("run", installed=sorted(RUN_PACKAGES - {"cmake"}), uid=0, apt="always")
        self.assertEqual(code, 1)
        self.assertEqual(err[0], "setup: installing cmake")
        self.assertEqual(err[-1], "setup: could not install cmake (apt-get failed, above); install them with: "
                                  "sudo apt-get install cmake")
        self.assertLessEqual(len(err), 10, err)
        self.assertIn("  | E: Unable to locate package cmake", err)

    def test_a_failed_npm_ci_shows_a_short_tail_and_one_line(self):
        code, err, calls = self.setup("test", installed=["everything"], uid=0, apt="never")
        # "everything" is no package: the whole test set is installed first.
        self.assertIn("npm ci --no-audit --no-fund", calls)
        self.assertEqual(code, 1)
        self.assertEqual(err[-1], "setup: npm ci in tests/web failed (above); run it there once the npm registry "
                                  "can be reached")
        self.assertIn("  | npm ERR! network request to https://registry.npmjs.org failed", err)
        self.assertLessEqual(len(err), 11, err)

    def test_an_unknown_command_is_a_usage_error(self):
        code, err, _ = self.setup("everything")
        self.assertEqual((code, err), (64, ["usage: tools/setup run|deb|web|bench|test"]))


if __name__ == "__main__":
    main()
