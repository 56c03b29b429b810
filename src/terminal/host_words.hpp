// What ended the letter, said in the host's terms, for standard error.
//
// The letter's own report ("Runtime error 002 at ...") is the PC's; a reader
// on this host is also told which file and which folder it was about.
#pragma once

#include <string>

#include "console/drive.hpp"
#include "console/stops.hpp"

namespace letter {

// One line, without its line end, beginning "letter: ".
std::string InHostTerms(const RunError& error, const Drive& drive);

}  // namespace letter
