#!/usr/bin/env python3
"""What a start of the letter is made of: programs that do nothing, linked
against what the letter links, and the letter itself as built and with the
C++ runtime linked in, each timed against `cat` of the 4 KB story the way
`measure.py --only=start` times the letter.

    python3 bench/start_floor.py BUILD_DIR [WORK_DIR] [--also=PROGRAM ...]

The programs that do nothing are built in WORK_DIR/floor with the system's
compilers; the letter is relinked there from BUILD_DIR's objects. Each
--also adds a row for another build's letter, such as the one a change
started from."""

import os
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_text import write_text  # noqa: E402
from measure import ROUNDS, STORY_KEYS, folder_with, rounds_of, spread, wall  # noqa: E402

NOTHING_C = "int main(void) { return 0; }\n"
# A string the optimiser cannot drop, so that the runtime is used, not only
# named; --no-as-needed keeps every library named on the line.
NOTHING_CXX = "#include <string>\nint main(int argc, char**) { return std::string(argc, 'x').size() == 0; }\n"


def build_floor(build, floor):
    os.makedirs(floor, exist_ok=True)
    for name, text in (("nothing.c", NOTHING_C), ("nothing.cpp", NOTHING_CXX)):
        with open(os.path.join(floor, name), "w") as source:
            source.write(text)
    out = lambda name: os.path.join(floor, name)  # noqa: E731
    subprocess.run(["gcc", "-O2", out("nothing.c"), "-o", out("c")], check=True)
    subprocess.run(["g++", "-O2", out("nothing.cpp"), "-o", out("cxx"), "-Wl,--no-as-needed"], check=True)
    subprocess.run(["g++", "-O2", out("nothing.cpp"), "-o", out("cxx-tinfo"), "-Wl,--no-as-needed", "-ltinfo"],
                   check=True)
    # The letter's own link line, with the runtime linked in.
    line = subprocess.run(["ninja", "-C", build, "-t", "commands", "letter"], check=True, capture_output=True,
                          text=True).stdout.strip().splitlines()[-1]
    words = shlex.split(line.removeprefix(": && ").removesuffix(" && :"))
    words[words.index("-o") + 1] = out("letter-static")
    subprocess.run(words + ["-static-libstdc++", "-static-libgcc"], cwd=build, check=True)
    return [
        ("a C program that does nothing (the C library alone)", [out("c")]),
        ("a C++ program that does nothing (+ libstdc++, libgcc_s, libm)", [out("cxx")]),
        ("the same with libtinfo", [out("cxx-tinfo")]),
        ("the letter as built", [os.path.join(build, "letter")]),
        ("the letter, C++ runtime linked in (-static-libstdc++ -static-libgcc)", [out("letter-static")]),
    ]


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--also=")]
    also = [os.path.abspath(a.split("=", 1)[1]) for a in sys.argv[1:] if a.startswith("--also=")]
    build = os.path.abspath(args[0])
    work = args[1] if len(args) > 1 else os.path.join(tempfile.gettempdir(), "letter-bench")
    small = folder_with(work, "4kb", "newspapr.dat", lambda path: write_text(path, 4 / 1024), STORY_KEYS)
    print("| program, headless on a 4 KB story | ÷ `cat FILE > /dev/null` (min / median / max of the rounds) |")
    print("|---|---|")
    programs = build_floor(build, os.path.join(work, "floor")) + [(f"`{path}`", [path]) for path in also]
    for what, argv in programs:
        ratios, _, _ = rounds_of(lambda: wall(argv, small, "keys"), lambda: wall(["cat", "newspapr.dat"], small),
                                     ROUNDS, runs=20)
        print(f"| {what} | {spread(ratios)} |", flush=True)


if __name__ == "__main__":
    main()
