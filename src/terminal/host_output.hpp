// What the host itself says and how it ends, apart from the letter: its exit
// codes and its writes to standard output and standard error.
//
// The exit codes are those of <sysexits.h>, which no DOS error number a drive
// hands back can take, so a script can tell the host's failures from the
// letter's own endings (0, 255 and the DOS numbers).
#pragma once

#include <sysexits.h>

#include <string>
#include <string_view>

namespace letter {

inline constexpr int kExitUsage = EX_USAGE;              // 64: an option or argument that makes no sense
inline constexpr int kExitNoDrive = EX_NOINPUT;          // 66: no drive A at the path given
inline constexpr int kExitOutputFailed = EX_IOERR;       // 74: what had to be written could not be
inline constexpr int kExitTerminalUnusable = EX_CONFIG;  // 78: a terminal that cannot show a screen

// All of `text` to `fd`, however many writes it takes. False, with errno
// saying why, when the descriptor takes no more.
bool WriteAll(int fd, std::string_view text);

// One line to standard error; nothing more can be done if that fails.
void SayOnStandardError(const std::string& line);

// The character set and the words of the host's errors, from the user's
// locale; the other categories would cost the start a file each. Done once:
// a terminal needs the character set at once, a headless run only the words
// of a failure, if any (HostWords).
void UseHostLocale();

// What the host calls `error` (strerror), in the locale's words.
std::string HostWords(int error);

}  // namespace letter
