// DOS errors and the letter's run-time errors said in words, for every front
// end: the terminal's line on standard error, letter-check's report and the
// page's ending.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/drive.hpp"
#include "console/stops.hpp"

namespace letter {

// The name DOS gives the error: "file not found", "access denied".
std::string DosErrorName(int code);

// What keeps every file of drive A from being read, for a drive whose Ready
// gave `code`: "drive A (the diskette in /x.img) does not hold a disk the
// letter can read".
std::string DriveTrouble(int code, const DriveName& drive);

// What ended the letter, in words: what went wrong and, where the reader can
// do something about it, what. `checker` is the command that lists every
// file the letter looks for ("letter-check", "letter-check disk"), named for
// a missing or unreadable file; empty where there is none. It is written as
// it stands, so it must be safe on a terminal already, as a ShellWord is. The text takes at
// most `width` columns where it can: the path or the typed text in it is cut
// in the middle with an ellipsis, and the advice said short or left out.
// Everything that came from outside is quoted as OutsideText quotes it.
std::string ExplainRunError(const RunError& error, const DriveName& drive, std::string_view checker = {},
                            size_t width = std::string::npos);

// `text` cut to `columns` by taking out its middle for an ellipsis; an escape
// or a character is never split.
std::string CutInMiddle(std::string_view text, size_t columns);

// The columns `text` takes on a terminal, one for each character.
size_t Columns(std::string_view text);

}  // namespace letter
