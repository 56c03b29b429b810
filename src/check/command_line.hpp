// letter-check's command line: which drive, how much to say, and the exit
// code, for the program's main and for tests that run it in process.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "check/check.hpp"

namespace letter::check {

inline constexpr int kAllWhole = 0;
inline constexpr int kFound = 1;
inline constexpr int kUsage = 2;  // also a drive that cannot be read at all

// The disk at `where`: drive A as the letter would make it of that path (a
// folder, a diskette image or a floppy drive), and already reached, so that
// a drive that cannot be read at all is said once and not as a finding for
// each of the items. Null, with the reason in `error`, when it cannot be.
std::unique_ptr<Disk> OpenDisk(const std::string& where, std::string* error);

// The whole program: arguments without the program's name; the report to
// `out`, complaints to `err`; returns the exit code.
int CheckMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace letter::check
