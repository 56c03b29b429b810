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
inline constexpr int kUsage = 2;  // also a drive that cannot be opened

// The one place where what was typed becomes a drive: a folder now. Returns
// null, with the reason in `error`, for anything it cannot read as one.
std::unique_ptr<Disk> OpenDisk(const std::string& where, std::string* error);

// The whole program: arguments without the program's name; the report to
// `out`, complaints to `err`; returns the exit code.
int CheckMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace letter::check
