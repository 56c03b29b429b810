// One whole run of the letter, and how it ended.
#pragma once

#include <optional>

#include "console/console.hpp"
#include "console/drive.hpp"

namespace letter {

struct Ending {
  int exit_code = 0;
  int signal = 0;  // non-zero: end as this signal would, once the screen is put back
  std::optional<RunError> error;  // the run-time error that ended the letter, if one did
};

// Runs the letter to its end. A run-time error leaves its report at the
// cursor; Ctrl-Break leaves "^C". Nothing else is written on the way out.
Ending RunProgram(Console& console, Drive& drive);

class Letter;
// The same for a letter made by the caller, who can look at it afterwards.
Ending RunProgram(Console& console, Letter& letter);

}  // namespace letter
