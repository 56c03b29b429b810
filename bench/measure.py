#!/usr/bin/env python3
"""Whole runs of the letter against the limits it is held to, side by side
with the tools a reader would use instead, in one run on one machine.

usage: measure.py BUILD_DIR [WORK_DIR]

Needs hyperfine, /usr/bin/time (GNU time) and tmux. Prints a Markdown table:
what was measured, the figure, the bar and whether it is met.
"""
import json
import os
import pty
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_text import write_text  # noqa: E402

# Three Enters for the introduction, 1 for Wistlore, 1 for its first story
# (newspapr.dat, shown whole), Enter at the footer and 99 at the main menu.
STORY_KEYS = b"\r\r\r1\r1\r\r99\r"
TMUX = ["tmux", "-L", "letter-bench", "-f", "/dev/null"]


def story_folder(work, name, megabytes):
    folder = os.path.join(work, name)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "newspapr.dat")
    want = int(megabytes * 1024 * 1024)
    if not os.path.exists(path) or os.path.getsize(path) != want:
        write_text(path, megabytes)
    with open(os.path.join(folder, "keys"), "wb") as keys:
        keys.write(STORY_KEYS)
    return folder


def hyperfine(commands, folder, runs=30):
    out = os.path.join(folder, "hyperfine.json")
    subprocess.run(["hyperfine", "--warmup", "3", "--runs", str(runs), "--style", "none", "--export-json", out]
                   + commands, cwd=folder, check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        return [r["mean"] for r in json.load(f)["results"]]


def peak_rss_kb(letter, folder):
    with open(os.path.join(folder, "keys"), "rb") as keys:
        done = subprocess.run(["/usr/bin/time", "-v", letter], cwd=folder, stdin=keys,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for line in done.stderr.splitlines():
        if "Maximum resident set size" in line:
            return int(line.split(":")[1])
    raise RuntimeError(done.stderr)


def tmux_seconds(folder, command, keys=b""):
    """Wall time of `command` in an 80x25 tmux pane; `keys` are typed ahead."""
    result = os.path.join(folder, "tmux-time")
    if os.path.exists(result):
        os.remove(result)
    script = (f"sleep 0.5; s=$(date +%s%N); {command}; rc=$?; e=$(date +%s%N); "
              f"echo $rc $((e - s)) > {result}.part; mv {result}.part {result}")
    subprocess.run(TMUX + ["kill-server"], stderr=subprocess.DEVNULL)
    subprocess.run(TMUX + ["new-session", "-d", "-x", "80", "-y", "25", "-c", folder, "sh", "-c", script],
                   check=True, env={**os.environ, "TERM": "xterm-256color"})
    if keys:
        # Typed while the shell sleeps: the terminal holds them for the letter.
        subprocess.run(TMUX + ["send-keys", "-l", keys.decode()], check=True)
    deadline = time.time() + 600
    while not os.path.exists(result) and time.time() < deadline:
        time.sleep(0.05)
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


def frame_ratio(build):
    out = subprocess.run([os.path.join(build, "bench", "frame_bytes"), "tmux-256color"], check=True,
                         capture_output=True, text=True).stdout
    worst = float(out.split("worst ratio:")[1])
    unchanged = int(out.split("unchanged screen:")[1].split()[0])
    return worst, unchanged


def main():
    build = os.path.abspath(sys.argv[1])
    work = sys.argv[2] if len(sys.argv) > 2 else os.path.join(tempfile.gettempdir(), "letter-bench")
    os.makedirs(work, exist_ok=True)
    letter = os.path.join(build, "letter")
    for tool in ("hyperfine", "tmux", "/usr/bin/time"):
        if shutil.which(tool) is None:
            sys.exit(f"measure.py needs {tool}")

    rows = []

    def row(what, figure, bar, met):
        rows.append((what, figure, bar, "yes" if met else "**no**"))
        print(f"  {what}: {figure}", file=sys.stderr)

    big = story_folder(work, "200mb", 200)
    letter_s, cat_s = hyperfine([f"{letter} < keys > /dev/null", "cat newspapr.dat > /dev/null"], big)
    row("200 MB story, headless: letter / `cat FILE > /dev/null`",
        f"{letter_s * 1000:.0f} ms / {cat_s * 1000:.0f} ms = {letter_s / cat_s:.1f}x", "within 4x", letter_s <= 4 * cat_s)

    in_tmux = tmux_seconds(big, letter, STORY_KEYS.replace(b"\r", b"\n"))
    cat_tmux = tmux_seconds(big, "cat newspapr.dat")
    row("200 MB story in tmux 80x25: `cat FILE` / letter",
        f"{cat_tmux * 1000:.0f} ms / {in_tmux * 1000:.0f} ms = {cat_tmux / in_tmux:.1f}x faster", "at least 5x",
        cat_tmux >= 5 * in_tmux)

    small = peak_rss_kb(letter, story_folder(work, "1mb", 1))
    large = peak_rss_kb(letter, story_folder(work, "1gb", 1024))
    row("peak RSS, 1 MB / 1 GB story", f"{small} KB / {large} KB (differ by {abs(large - small)} KB)",
        "differ < 1 MB, both < 8 MB", abs(large - small) < 1024 and max(small, large) < 8 * 1024)

    ticks = idle_ticks(letter, big)
    row("CPU while waiting 5 s at the main menu", f"{ticks} ticks", "0 ticks", ticks == 0)

    worst, unchanged = frame_ratio(build)
    row("bytes per intro screen and menu / minimal encoding (tmux-256color)",
        f"worst {worst:.2f}x; unchanged screen {unchanged} bytes", "within 1.3x; nothing",
        worst <= 1.3 and unchanged == 0)

    latency = echo_latency_ms(letter, big)
    row("key to echo through a pseudo-terminal, median", f"{latency:.3f} ms", "under 1 ms", latency < 1)

    print("| measured | figure | bar | met |")
    print("|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")


if __name__ == "__main__":
    main()
