"""No line of the C++ sources runs past the column limit of .clang-format,
counted in characters, as the formatter counts them.

usage: source_lines.py SOURCE_DIR"""

import os
import re
import sys

FOLDERS = ("src", "tests", "bench", "fuzz")
SUFFIXES = (".cpp", ".hpp", ".h", ".cc")


def main():
    source = sys.argv[1]
    with open(os.path.join(source, ".clang-format")) as file:
        limit = int(re.search(r"^ColumnLimit:\s*(\d+)", file.read(), re.M).group(1))
    long_lines = []
    for folder in FOLDERS:
        for root, folders, files in os.walk(os.path.join(source, folder)):
            folders[:] = sorted(name for name in folders if name != "node_modules")
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as file:
                    for number, line in enumerate(file, 1):
                        width = len(line.rstrip("\n"))
                        if width > limit:
                            long_lines.append("%s:%d: %d columns" % (os.path.relpath(path, source), number, width))
    for line in long_lines:
        print(line)
    if long_lines:
        print("%d lines longer than the %d columns of .clang-format" % (len(long_lines), limit))
        sys.exit(1)


if __name__ == "__main__":
    main()
