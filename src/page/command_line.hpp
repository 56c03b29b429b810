// letter-page's command line: the drive, the output and the title, the
// checks' report and the exit code, for the program's main and for tests that
// run it in process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace letter::page {

inline constexpr int kWrittenWhole = 0;
inline constexpr int kWrittenWithFindings = 1;
// A usage error, a drive that cannot be read, or a page that cannot be
// written: no page is left behind.
inline constexpr int kNotWritten = 2;

// The whole program: arguments without the program's name; the checks' report
// to `out`, complaints to `err`; returns the exit code.
int PageMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace letter::page
