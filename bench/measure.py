#!/usr/bin/env python3
"""Whole runs of the letter against the limits it is held to, side by side
with the tools a reader would use instead, in one run on one machine.

usage: measure.py BUILD_DIR [WORK_DIR] [--only NAME,...] [--by-hand OTHER_BUILD_DIR]

Each timed row is a ratio of the letter against its peer, taken in rounds
that interleave the two (the one that goes first changes every round), so
that a busy machine slows both alike; the table gives the lowest, the median
and the highest ratio of the rounds. Needs tmux, /usr/bin/time (GNU time) and
build/bench/frame_bytes. Prints a Markdown table: what was measured, the
figure, the bar and whether it is met.
"""
import os
import pty
import random
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_text import write_poem, write_text  # noqa: E402

# Three Enters for the introduction, 1 for Wistlore, 1 for its first story
# (newspapr.dat, shown whole), Enter at the footer and 99 at the main menu.
STORY_KEYS = b"\r\r\r1\r1\r\r99\r"
# The introduction, 3 for the poems, 1 for the love poems, 2 for "Just
# Because" (just.dat, in pages); then an Enter for every page, one for the
# wait after the poem, 3 to leave the poems and 99.
POEM_LINES = 1_000_000
POEM_PAGES = -(-POEM_LINES // 23)
POEM_KEYS = b"\r\r\r3\r1\r2\r" + b"\r" * POEM_PAGES + b"\r3\r99\r"
TMUX = ["tmux", "-L", "letter-bench", "-f", "/dev/null"]
ROUNDS = 7        # rounds of the headless rows
TMUX_ROUNDS = 5   # rounds of the rows in tmux, which take seconds each


def folder_with(work, name, filename, make, keys):
    """A folder holding `filename` (written by `make(path)` when missing) and
    the keys to type, as a file named keys."""
    folder = os.path.join(work, name)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, filename)
    if not os.path.exists(path):
        make(path + ".part")
        os.rename(path + ".part", path)
    with open(os.path.join(folder, "keys"), "wb") as f:
        f.write(keys)
    return folder


def story_folder(work, name, megabytes):
    return folder_with(work, name, "newspapr.dat", lambda path: write_text(path, megabytes), STORY_KEYS)


def only_bytes_folder(work, name, byte, megabytes=100):
    def make(path):
        block = byte * (1 << 20)
        with open(path, "wb") as f:
            for _ in range(megabytes):
                f.write(block)
    return folder_with(work, name, "newspapr.dat", make, STORY_KEYS)


def pattern_folder(work, name, pattern, megabytes=100):
    """A story of `megabytes` MB of `pattern` over and over."""
    def make(path):
        block = (pattern * ((1 << 20) // len(pattern) + 1))[: 1 << 20]
        with open(path, "wb") as f:
            for _ in range(megabytes):
                f.write(block)
    return folder_with(work, name, "newspapr.dat", make, STORY_KEYS)


def random_folder(work, megabytes=100):
    """A story of random bytes, Ctrl-Z left out, since the letter stops at the first."""
    def make(path):
        rng = random.Random(8)
        with open(path, "wb") as f:
            for _ in range(megabytes):
                f.write(bytes(rng.randrange(256) for _ in range(1 << 20)).replace(b"\x1a", b"z"))
    return folder_with(work, "random", "newspapr.dat", make, STORY_KEYS)


def unix_folder(work, megabytes=100):
    """Prose with lines ended by a line feed alone."""
    def make(path):
        write_text(path + ".dos", megabytes)
        with open(path + ".dos", "rb") as f, open(path, "wb") as out:
            for chunk in iter(lambda: f.read(1 << 20), b""):
                out.write(chunk.replace(b"\r", b""))
        os.remove(path + ".dos")
    return folder_with(work, "unix", "newspapr.dat", make, STORY_KEYS)


def fat_image(work, story):
    """A FAT16 image with 8 KB clusters holding the story as NEWSPAPR.DAT."""
    image = os.path.join(work, "fat16-8k.img")
    if not os.path.exists(image):
        subprocess.run(["truncate", "-s", "300M", image + ".part"], check=True)
        subprocess.run(["/usr/sbin/mkfs.fat", "-F", "16", "-s", "16", "-S", "512", image + ".part"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["mcopy", "-i", image + ".part", os.path.join(story, "newspapr.dat"), "::NEWSPAPR.DAT"],
                       check=True)
        os.rename(image + ".part", image)
    return image


def recache(path):
    """Drops a file from the page cache and reads it back in large reads."""
    fd = os.open(path, os.O_RDONLY)
    try:
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        while os.read(fd, 1 << 22):
            pass
    finally:
        os.close(fd)


def poem_folder(work):
    return folder_with(work, "poem", "just.dat", lambda path: write_poem(path, POEM_LINES), POEM_KEYS)


def wall(argv, folder, stdin_name=None):
    """Wall time of one run, its exit status checked; spawned directly, with
    as little of Python's own time in it as can be."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.path.join(folder, stdin_name) if stdin_name else os.devnull, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    program = shutil.which(argv[0]) or argv[0]
    here = os.getcwd()
    os.chdir(folder)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(program, argv, os.environ, file_actions=actions)
        _, status = os.waitpid(pid, 0)
        seconds = time.perf_counter() - start
    finally:
        os.chdir(here)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{argv} in {folder} ended with {os.waitstatus_to_exitcode(status)}")
    return seconds


def rounds_of(first, second, rounds, runs=1):
    """Ratios first / second, one per round; in each round both run `runs`
    times in turn and the fastest of each are compared, which is what other
    work on the machine disturbs least. Both run once beforehand, so that the
    files are in the page cache. Also gives the median of those fastest."""
    first()
    second()
    ratios, firsts, seconds = [], [], []
    for number in range(rounds):
        a, b = [], []
        for _ in range(runs):
            if number % 2 == 0:
                a.append(first())
                b.append(second())
            else:
                b.append(second())
                a.append(first())
        firsts.append(min(a))
        seconds.append(min(b))
        ratios.append(firsts[-1] / seconds[-1])
    return ratios, statistics.median(firsts), statistics.median(seconds)


def spread(ratios):
    """The lowest, the median and the highest ratio of the rounds."""
    return f"{min(ratios):.2f} / {statistics.median(ratios):.2f} / {max(ratios):.2f}"


def peak_rss_kb(letter, folder):
    with open(os.path.join(folder, "keys"), "rb") as keys:
        done = subprocess.run(["/usr/bin/time", "-v", letter], cwd=folder, stdin=keys,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for line in done.stderr.splitlines():
        if "Maximum resident set size" in line:
            return int(line.split(":")[1])
    raise RuntimeError(done.stderr)


def tmux_seconds(folder, command, keys=b""):
    """Wall time of `command` in an 80x25 tmux pane. `keys` are typed ahead:
    while the shell sleeps, into a terminal already out of line mode, so that
    none is echoed or lost however many there are; tmux holds what the
    terminal has no room for until the letter reads it."""
    result = os.path.join(folder, "tmux-time")
    if os.path.exists(result):
        os.remove(result)
    modes = "stty -icanon -echo -icrnl; " if keys else ""
    script = (f"{modes}sleep 0.5; s=$(date +%s%N); {command}; rc=$?; e=$(date +%s%N); "
              f"echo $rc $((e - s)) > {result}.part; mv {result}.part {result}")
    subprocess.run(TMUX + ["kill-server"], stderr=subprocess.DEVNULL)
    subprocess.run(TMUX + ["new-session", "-d", "-x", "80", "-y", "25", "-c", folder, "sh", "-c", script],
                   check=True, env={**os.environ, "TERM": "xterm-256color"})
    if keys:
        time.sleep(0.1)  # the modes are set
        typed = keys.decode()
        # tmux takes a command of a few kilobytes at most.
        for at in range(0, len(typed), 4000):
            subprocess.run(TMUX + ["send-keys", "-l", typed[at:at + 4000]], check=True)
    deadline = time.time() + 600
    while not os.path.exists(result) and time.time() < deadline:
        time.sleep(0.02)
    subprocess.run(TMUX + ["kill-server"], stderr=subprocess.DEVNULL)
    with open(result) as f:
        rc, nanoseconds = f.read().split()
    if rc != "0":
        raise RuntimeError(f"{command} in tmux ended with {rc}")
    return int(nanoseconds) / 1e9


def start_in_pty(letter, folder):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.environ["TERM"] = "xterm-256color"
        os.execv(letter, [letter])
    import fcntl
    import struct
    import termios
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def read_until(fd, needle, timeout=10):
    seen = b""
    deadline = time.time() + timeout
    while needle not in seen and time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            seen += os.read(fd, 65536)
    return seen


def drain(fd):
    while select.select([fd], [], [], 0.05)[0]:
        os.read(fd, 65536)


def at_main_menu(letter, folder):
    pid, fd = start_in_pty(letter, folder)
    for _ in range(3):
        read_until(fd, b"Press Enter", timeout=5)
        drain(fd)
        os.write(fd, b"\r")
    read_until(fd, b"choice", timeout=5)
    drain(fd)
    return pid, fd


def idle_ticks(letter, folder, seconds=5):
    pid, fd = at_main_menu(letter, folder)

    def ticks():
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime

    before = ticks()
    time.sleep(seconds)
    used = ticks() - before
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)
    return used


def echo_latency_ms(letter, folder, samples=400):
    pid, fd = at_main_menu(letter, folder)
    times = []
    for i in range(samples):
        key = b"1" if i % 2 == 0 else b"\x7f"  # a digit, then Backspace to take it back
        start = time.perf_counter()
        os.write(fd, key)
        select.select([fd], [], [], 1)
        os.read(fd, 65536)
        times.append((time.perf_counter() - start) * 1000)
        time.sleep(0.002)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)
    return statistics.median(times)


def frame_figures(build, term):
    out = subprocess.run([os.path.join(build, "bench", "frame_bytes"), term], check=True,
                         capture_output=True, text=True).stdout
    figures = {}
    for line in out.splitlines():
        if line.startswith(("menus:", "story:", "one-row scrolls:", "paged poem:", "echo:", "unchanged screen:")):
            name, rest = line.split(":", 1)
            figures[name] = rest.strip()
    return figures


def number_after(text, words):
    return float(text.split(words, 1)[1].split()[0].rstrip(",x"))


def main():
    args = [a for a in sys.argv[1:] if not a.startswith(("--only", "--by-hand"))]
    only = None
    by_hand = None  # a second build, timed against BUILD_DIR's on the same story
    for a in sys.argv[1:]:
        if a.startswith("--only"):
            only = set(a.split("=", 1)[1].split(","))
        if a.startswith("--by-hand"):
            by_hand = os.path.abspath(a.split("=", 1)[1])
    build = os.path.abspath(args[0])
    work = args[1] if len(args) > 1 else os.path.join(tempfile.gettempdir(), "letter-bench")
    os.makedirs(work, exist_ok=True)
    letter = os.path.join(build, "letter")
    for tool in ("tmux", "/usr/bin/time", "/usr/sbin/mkfs.fat", "mcopy"):
        if shutil.which(tool) is None:
            sys.exit(f"measure.py needs {tool}")

    rows = []

    def wanted(name):
        return only is None or name in only

    def row(what, figure, bar, met):
        rows.append((what, figure, bar, "yes" if met else "**no**"))
        print(f"  {what}: {figure}", file=sys.stderr)

    def headless(folder):
        return (lambda: wall([letter], folder, "keys"), lambda: wall(["cat", "newspapr.dat"], folder))

    if wanted("poem"):
        poem = poem_folder(work)
        ratios, cat_s, letter_s = rounds_of(lambda: tmux_seconds(poem, "cat just.dat"),
                                            lambda: tmux_seconds(poem, letter, POEM_KEYS), TMUX_ROUNDS)
        row(f"1 M-line poem in pages, every Enter typed ahead, tmux 80x25: `cat FILE` / letter "
            f"(medians {cat_s * 1000:.0f} ms / {letter_s * 1000:.0f} ms)",
            spread(ratios), "at least 10x faster", min(ratios) >= 10)

    for name, byte, what in (("lf", b"\n", "line feeds"), ("bel", b"\a", "bells"), ("bs", b"\b", "backspaces"),
                             ("cr", b"\r", "carriage returns")):
        if not wanted(name):
            continue
        folder = only_bytes_folder(work, "only-" + name, byte)
        ratios, letter_s, cat_s = rounds_of(*headless(folder), ROUNDS, runs=5)
        row(f"100 MB of only {what}, headless: letter / `cat FILE > /dev/null` "
            f"(medians {letter_s * 1000:.0f} ms / {cat_s * 1000:.0f} ms)",
            spread(ratios), "within 4x", max(ratios) <= 4)

    if wanted("prose"):
        big = story_folder(work, "200mb", 200)
        ratios, letter_s, cat_s = rounds_of(*headless(big), ROUNDS, runs=5)
        row(f"200 MB of prose, headless: letter / `cat FILE > /dev/null` "
            f"(medians {letter_s * 1000:.0f} ms / {cat_s * 1000:.0f} ms)",
            spread(ratios), "within 2.5x in every round", max(ratios) <= 2.5)

    if by_hand and wanted("by-hand"):
        big = story_folder(work, "200mb", 200)
        ratios, other_s, letter_s = rounds_of(lambda: wall([os.path.join(by_hand, "letter")], big, "keys"),
                                              lambda: wall([letter], big, "keys"), ROUNDS, runs=5)
        row(f"200 MB of prose, headless: the build in {by_hand} / the build in {build} "
            f"(medians {other_s * 1000:.0f} ms / {letter_s * 1000:.0f} ms)",
            spread(ratios), "within noise: 0.9 to 1.1", 0.9 <= statistics.median(ratios) <= 1.1)

    if wanted("story-tmux"):
        big = story_folder(work, "200mb", 200)
        ratios, cat_s, letter_s = rounds_of(lambda: tmux_seconds(big, "cat newspapr.dat"),
                                            lambda: tmux_seconds(big, letter, STORY_KEYS), TMUX_ROUNDS)
        row(f"200 MB of prose in tmux 80x25: `cat FILE` / letter (medians {cat_s * 1000:.0f} ms / "
            f"{letter_s * 1000:.0f} ms)", spread(ratios), "at least 5x faster", min(ratios) >= 5)

    if wanted("frames"):
        for term in ("tmux-256color", "xterm-256color"):
            figures = frame_figures(build, term)
            for name, what in (("menus", "every intro screen and menu of a tour"),
                               ("story", "a story scrolling, 1 to 40 lines between frames"),
                               ("one-row scrolls", "one-row scrolls of a mostly empty screen"),
                               ("paged poem", "a 2000-line poem in pages")):
                text = figures[name]
                ratio = number_after(text, "ratio")
                worst = number_after(text, "worst frame")
                row(f"bytes of frames / an independent greedy encoder, {what} ({term}): "
                    f"{text.split('(')[1].split(',')[0]}", f"{ratio:.3f}x; worst frame {worst:.3f}x",
                    "at most 1.0x, no frame above 1.2x", ratio <= 1.0 and worst <= 1.2)
            echo = int(figures["echo"].split()[0])
            coloured = int(figures["echo"].split(",")[1].split()[0])
            unchanged = int(figures["unchanged screen"].split()[0])
            row(f"bytes of a typed key's echo (with a change of colour: {coloured}); "
                f"of a screen shown again unchanged ({term})",
                f"{echo}; {unchanged}", "at most 4; nothing", echo <= 4 and unchanged == 0)

    if wanted("memory"):
        small = peak_rss_kb(letter, story_folder(work, "1mb", 1))
        large = peak_rss_kb(letter, story_folder(work, "1gb", 1024))
        row("peak RSS, 1 MB / 1 GB story", f"{small} KB / {large} KB (differ by {abs(large - small)} KB)",
            "differ < 1 MB, both < 8 MB", abs(large - small) < 1024 and max(small, large) < 8 * 1024)

    if wanted("idle"):
        ticks = idle_ticks(letter, story_folder(work, "1mb", 1))
        row("CPU while waiting 5 s at the main menu", f"{ticks} ticks", "0 ticks", ticks == 0)

    if wanted("echo"):
        latency = echo_latency_ms(letter, story_folder(work, "1mb", 1))
        row("key to echo through a pseudo-terminal, median", f"{latency:.3f} ms", "under 1 ms", latency < 1)

    reference = os.path.join(build, "bench", "reference")

    def against_reference(folder):
        return (lambda: wall([letter], folder, "keys"), lambda: wall([reference, "newspapr.dat"], folder))

    def reference_row(name, what, folder, bar, every_round=True, rounds=5, runs=3):
        ratios, letter_s, reference_s = rounds_of(*against_reference(folder), rounds, runs=runs)
        row(f"{what}, headless: letter / reference (medians {letter_s * 1000:.0f} ms / "
            f"{reference_s * 1000:.0f} ms) `--only={name}`", spread(ratios), f"at most {bar}x in every round",
            max(ratios) <= bar)

    if wanted("prose-ref"):
        reference_row("prose-ref", "200 MB of DOS prose", story_folder(work, "200mb", 200), 1.3)
    for name, byte, what in (("lf-ref", b"\n", "LF"), ("bel-ref", b"\a", "BEL"), ("bs-ref", b"\b", "BS"),
                             ("cr-ref", b"\r", "CR")):
        if wanted(name):
            reference_row(name, f"100 MB of only {what}", only_bytes_folder(work, "only-" + name[:-4], byte), 1.3)
    for name, pattern, what in (("nul-ref", b"\0", "NUL"), ("soh-ref", b"\x01", "0x01"), ("tab-ref", b"\t", "TAB"),
                                ("esc-ref", b"\x1b", "ESC"), ("high-ref", b"\xdb", "0xDB"),
                                ("letters-ref", b"letters", "letters with no line end")):
        if wanted(name):
            reference_row(name, f"100 MB of {what}", pattern_folder(work, name[:-4], pattern), 1.5)
    if wanted("unix-ref"):
        reference_row("unix-ref", "100 MB of Unix text (LF line ends)", unix_folder(work), 2)
    if wanted("random-ref"):
        reference_row("random-ref", "100 MB of random bytes (no Ctrl-Z)", random_folder(work), 2)
    for name, pattern in (("a-lf", b"a\n"), ("a-bel", b"a\a"), ("a-bs", b"a\b"), ("ab-bs", b"ab\b"),
                          ("cr-lf-lf", b"\r\n\n")):
        if wanted(name + "-ref"):
            shown = pattern.decode().replace("\n", "\\n").replace("\a", "\\a").replace("\b", "\\b").replace("\r", "\\r")
            reference_row(name + "-ref", f"100 MB of `{shown}` over and over", pattern_folder(work, name, pattern), 3)

    if wanted("fat"):
        story = story_folder(work, "200mb", 200)
        image = fat_image(work, story)
        # The image was written in mcopy's small pieces, which the kernel's
        # page cache keeps as small pieces too; read back from the disk, both
        # files are held alike, as a downloaded image would be.
        for path in (image, os.path.join(story, "newspapr.dat")):
            recache(path)
        ratios, image_s, folder_s = rounds_of(lambda: wall([letter, image], story, "keys"),
                                              lambda: wall([letter, story], story, "keys"), ROUNDS, runs=3)
        row(f"200 MB of prose from a FAT16 image with 8 KB clusters / from a folder, headless (medians "
            f"{image_s * 1000:.0f} ms / {folder_s * 1000:.0f} ms) `--only=fat`", spread(ratios),
            "at most 1.1x", max(ratios) <= 1.1)

    if wanted("start"):
        small = folder_with(work, "4kb", "newspapr.dat", lambda path: write_text(path, 4 / 1024), STORY_KEYS)
        ratios, letter_s, cat_s = rounds_of(*headless(small), ROUNDS, runs=20)
        row(f"start-up: a 4 KB story headless, letter / `cat FILE > /dev/null` "
            f"(medians {letter_s * 1000:.2f} ms / {cat_s * 1000:.2f} ms)", spread(ratios), "at most 1.3x",
            statistics.median(ratios) <= 1.3)

    print("| measured | figure (min / median / max of the rounds) | bar | met |")
    print("|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")


if __name__ == "__main__":
    main()
