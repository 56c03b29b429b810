#!/usr/bin/env python3
"""Writes long DOS text files for the whole-run benchmarks: prose wrapped at
79 columns, like the letter's own stories, or a poem of short lines in
stanzas, like its poems.

usage: make_text.py FILE MEGABYTES
       make_text.py --poem FILE LINES
"""
import random
import sys

WORDS = (
    "the a and of to in was it that on for with as his her they at be this "
    "from had by not but what all were when we there can an your which their "
    "said if do will each about how up out them then she many some so these "
    "would other into has more two like him see time could no make than first "
    "been its who now people my made over did down only way find use may water "
    "long little very after words called just where most know paper route bike "
    "brownies hairspray pool climbing notes babysitter armwrestling letter disk"
).split()


def write_text(path, megabytes):
    target = int(megabytes * 1024 * 1024)
    rng = random.Random(6)
    # A few thousand distinct paragraphs, repeated: enough variety for line
    # lengths and words, cheap to write out at any size.
    paragraphs = []
    for _ in range(2000):
        words = [rng.choice(WORDS) for _ in range(rng.randint(20, 160))]
        words[0] = words[0].capitalize()
        lines, line = [], ""
        for word in words:
            if line and len(line) + 1 + len(word) > 79:
                lines.append(line)
                line = word
            else:
                line = f"{line} {word}" if line else word
        lines.append(line + ".")
        paragraphs.append("".join(l + "\r\n" for l in lines) + "\r\n")
    block = "".join(paragraphs).encode("ascii")
    with open(path, "wb") as out:
        written = 0
        while written + len(block) <= target:
            out.write(block)
            written += len(block)
        out.write(block[: target - written])


def write_poem(path, lines):
    """`lines` DOS lines: stanzas of four lines of three to eight words, an
    empty line after each."""
    rng = random.Random(7)
    stanzas = []
    for _ in range(500):
        verse = []
        for _ in range(4):
            words = [rng.choice(WORDS) for _ in range(rng.randint(3, 8))]
            words[0] = words[0].capitalize()
            verse.append(" ".join(words) + rng.choice([",", "", ".", ";"]))
        stanzas.append(verse + [""])
    out_lines = []
    while len(out_lines) < lines:
        out_lines.extend(stanzas[len(out_lines) // 5 % len(stanzas)])
    with open(path, "wb") as out:
        out.write("".join(line + "\r\n" for line in out_lines[:lines]).encode("ascii"))


if __name__ == "__main__":
    if sys.argv[1] == "--poem":
        write_poem(sys.argv[2], int(sys.argv[3]))
    else:
        write_text(sys.argv[1], float(sys.argv[2]))
