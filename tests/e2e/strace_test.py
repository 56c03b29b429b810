"""The letter writes nothing to disk. A tour of every item of every section
runs under strace: no file may be opened for writing, created, renamed,
removed or changed, and on drive A nothing may be touched but the folder
itself and the 75 data files."""

import os
import re
import subprocess
import unittest

from harness import MAIN_HEADER, Case, data_file_names, limit, main

WRITE_FLAGS = ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND", "O_TMPFILE")
CHANGES = ("creat", "rename", "renameat", "renameat2", "unlink", "unlinkat", "mkdir", "mkdirat", "rmdir",
           "link", "linkat", "symlink", "symlinkat", "truncate", "ftruncate", "chmod", "fchmod", "fchmodat",
           "chown", "fchown", "lchown", "fchownat", "utime", "utimes", "utimensat", "futimesat", "mknod",
           "mknodat", "setxattr", "lsetxattr", "fsetxattr", "removexattr", "lremovexattr", "fremovexattr")
PATH_CALLS = ("open", "openat", "openat2", "stat", "lstat", "newfstatat", "statx", "access", "faccessat",
              "faccessat2", "readlink", "readlinkat", "chdir", "execve", "getxattr", "lgetxattr")
WRITES = ("write", "pwrite64", "writev", "pwritev", "pwritev2", "sendfile", "copy_file_range")


def tour():
    keys = "\r\r\r"
    keys += "".join("1\r%d\r\r" % n for n in range(1, 13))
    keys += "2\r" + "".join("1\r%d\r\r" % n for n in range(1, 19)) + "".join("2\r%d\r\r" % n for n in range(1, 8))
    keys += "22\r"
    keys += "3\r" + "".join("1\r%d\r\r\r" % n for n in range(1, 20)) + "".join("2\r%d\r\r\r" % n for n in range(1, 12))
    keys += "3\r"
    keys += "4\r" + "".join("%d\r\r" % n for n in range(1, 9)) + "100\r"
    return keys + "99\r"


CALL = re.compile(r"^(?:\[pid +\d+\] |\d+ +)?(\w+)\((.*)\) += (.*)$")
FD = re.compile(r"^(-?\d+|AT_FDCWD)<([^>]*)>")
STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')


class NothingWritten(Case):
    needs = ("strace",)

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # Tracing may be forbidden, as in some containers.
        probe = subprocess.run(["strace", "-o", "/dev/null", "true"], capture_output=True)
        if probe.returncode != 0:
            raise unittest.SkipTest("strace cannot trace here: " + probe.stderr.decode().strip())

    def test_tour_under_strace(self):
        names = data_file_names(self.data_files)
        disk = os.path.realpath(self.disk())
        trace = os.path.join(self.scratch(), "trace")
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")  # no leak check under ptrace
        calls = "trace=%file,%desc,%ipc"
        run = subprocess.run(["strace", "-f", "-y", "-qq", "-s", "256", "-e", calls, "-o", trace,
                              self.letter], input=tour().encode(), cwd=disk, env=env,
                             capture_output=True, timeout=limit(120))
        output = run.stdout.decode("utf-8", errors="replace")
        self.assertEqual(run.returncode, 0, "the tour ended with %d:\n%s%s" % (run.returncode, output, run.stderr.decode()))
        self.assertTrue(output.startswith(MAIN_HEADER), "the tour ended elsewhere:\n" + output)

        allowed = {disk, disk + "/."} | {disk + "/" + name for name in names}
        opened = set()
        problems = []
        with open(trace, errors="replace") as lines:
            for line in lines:
                match = CALL.match(line.strip())
                if not match:
                    continue
                call, arguments_, result = match.groups()
                failed = result.startswith("-1")
                if call in CHANGES and not failed:
                    problems.append(line)
                if call in ("open", "openat", "openat2") and any(flag in arguments_ for flag in WRITE_FLAGS):
                    problems.append(line)
                if call in WRITES:
                    fd = FD.match(arguments_)
                    target = fd.group(2) if fd else "?"
                    if not (target.startswith(("pipe:", "socket:", "anon_inode:", "/dev/"))):
                        problems.append(line)
                # Every descriptor used on drive A.
                base = FD.match(arguments_)
                if base and base.group(2).startswith(disk + "/") and base.group(2) not in allowed:
                    problems.append(line)
                # Every path looked at there, relative or whole.
                strings = STRING.findall(arguments_)
                if call not in PATH_CALLS + CHANGES or not strings:
                    continue
                path = strings[0]
                if not path.startswith("/"):
                    if base is None:
                        continue
                    path = os.path.join(base.group(2) if base.group(1) != "AT_FDCWD" else disk, path)
                path = os.path.normpath(path) if path != disk + "/." else path
                if path == disk or path.startswith(disk + "/"):
                    if path not in allowed:
                        problems.append(line)
                    elif call in ("open", "openat", "openat2") and not failed:
                        opened.add(os.path.basename(path))
        self.assertFalse(problems, "calls that write or stray on drive A:\n" + "".join(problems[:20]))
        missing = sorted(set(names) - opened)
        self.assertEqual(missing, [], "the tour did not open them all")
        print("tour of all %d files: nothing written, nothing else on drive A touched" % len(opened & set(names)))


if __name__ == "__main__":
    main()
