// Text that came from outside (a path, a file name, a typed line, a file's
// bytes) as it may be written to a terminal or a log.
//
// A name on disk can hold any byte; written raw, an escape or a C1 control in
// it reaches the terminal as a command, and a line break splits one message in
// two. Every program of the letter writes such text through these functions
// alone, so that it is quoted one way everywhere.
#pragma once

#include <string>
#include <string_view>

namespace letter {

// `bytes` with printable UTF-8 as it is and every C0 and C1 control, DEL and
// every byte that is not part of valid UTF-8 as "\xNN"; a backslash is
// doubled, so that the escapes cannot be confused with the name's own text.
std::string OutsideText(std::string_view bytes);

// OutsideText in single quotes, for a name within a message: where it
// begins and ends is seen, blanks and all.
std::string Quoted(std::string_view bytes);

// Whether `bytes` is valid UTF-8 with no C0 or C1 control and no DEL: text
// that OutsideText leaves as it is but for doubling its backslashes.
bool IsPrintableText(std::string_view bytes);

// Text in code page 437 (what the reader typed into the letter's line) as the
// glyphs the PC showed for it, quoted as OutsideText quotes.
std::string OutsideCp437Text(std::string_view cp437);

// A path as one word that an interactive shell reads back as the same bytes,
// and that is safe on a terminal: as it is when plain; in single quotes when
// it holds only printable text; in $'...' with escapes when it holds controls
// or bytes that are not UTF-8 (bash, zsh, ksh and shells of POSIX.1-2024 read
// that form; dash does not, but no plain quoting can carry such bytes safely).
// A path that would read as an option is given a leading "./".
std::string ShellWord(std::string_view path);

}  // namespace letter
