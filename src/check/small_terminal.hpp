// What a terminal of fewer than 25 rows leaves out of the letter's items.
//
// Such a terminal shows the screen with some rows left out, empty ones first
// (see terminal/window.hpp). An item whose wait leaves no empty row to spare
// loses rows of text there; the author may want to know, though the letter's
// own 80x25 screen shows them whole, so this is a note apart from the
// findings, given only when asked.
#pragma once

#include <vector>

#include "check/check.hpp"

namespace letter::check {

// The items a terminal of `rows` rows cannot show whole at a wait, in the
// order of the menus. Reads drive A only.
std::vector<CutItem> ItemsCutAt(Disk& disk, int rows);

}  // namespace letter::check
