"""A story of a gigabyte is shown in the same memory as a story of a few
bytes, and a line of a megabyte is one line. Headless, so that only the
letter's own work is measured."""

import os
import re
import subprocess
import time

from harness import Case, limit, main, stat_fields

# Under the sanitizers every character costs many times more; the memory
# comparison holds at any size, so they get a smaller file.
SIZE = int(os.environ.get("LETTER_BIG_FILE_MB", "1024")) << 20
STORY = "\r\r\r1\r1\r"  # the first story, up to its footer


class BigFile(Case):
    def peak_kb(self, disk, keys):
        """Runs the letter on `keys`; the peak of its memory is read while it
        waits at the footer after the story, before the last Enter and 99."""
        child = subprocess.Popen([self.letter], cwd=disk, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(child.kill)
        child.stdin.write(keys.encode())
        child.stdin.flush()
        # Waiting for keys: asleep, and no processor time spent for a while.
        last = None
        deadline = time.monotonic() + 600
        while time.monotonic() < deadline:
            fields = stat_fields(child.pid)
            now = (fields[0], fields[11], fields[12])
            if now[0] == "S" and now == last:
                break
            last = now
            time.sleep(0.3)
        with open("/proc/%d/status" % child.pid) as file:
            peak = int(re.search(r"VmHWM:\s+(\d+) kB", file.read()).group(1))
        output, _ = child.communicate(b"\r99\r", timeout=limit(60))
        return child.returncode, output.decode("utf-8", errors="replace"), peak

    def test_big_story_and_long_line(self):
        code, _, small_kb = self.peak_kb(self.disk(), STORY)
        self.assertEqual(code, 0, "the small story ended with %d" % code)

        big = self.disk()
        story = os.path.join(big, "newspapr.dat")
        with open(story, "wb") as file:
            # Sparse: a gigabyte of NULs (blanks on the screen) costs no disk,
            # and one carriage return at the very end makes it one line.
            file.truncate(SIZE - 9)
            file.seek(0, os.SEEK_END)
            file.write(b"\r\nthe end")
        started = time.monotonic()
        code, output, big_kb = self.peak_kb(big, STORY)
        took = time.monotonic() - started
        self.assertEqual(code, 0, "the big story ended with %d:\n%s" % (code, output))
        self.assertLess(big_kb - small_kb, 8 * 1024, "a file of %d MB took %d kB more memory than a small one"
                        % (SIZE >> 20, big_kb - small_kb))
        print("%d MB story: %.1fs, peak %d kB (small story %d kB)" % (SIZE >> 20, took, big_kb, small_kb))

        # A line of a megabyte, shown in pages, is one page: one wait, answered
        # with a line that is no number so that a second wait would end in error
        # 106 at the quotes menu.
        with open(os.path.join(big, "AC.dat"), "wb") as file:
            file.write(b"x" * (1 << 20) + b"\r\n")
        code, output, _ = self.peak_kb(big, "\r\r\r4\r1\rx\r100\r")
        self.assertEqual(code, 0, "a megabyte line took more than one page wait: exit %d\n%s" % (code, output))


if __name__ == "__main__":
    main()
