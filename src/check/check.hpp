// A disk as the letter would show it: every item opened through drive A and
// shown by the letter's own viewers on the screen model, and what a reader
// would miss or stumble over, item by item.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/drive.hpp"

namespace letter::check {

// What is looked at: drive A, and what each file is called there.
class Disk {
 public:
  virtual ~Disk() = default;
  virtual Drive& drive() = 0;
  // The name the file goes by on the disk, for messages.
  virtual std::string NameOf(std::string_view name) { return std::string(name); }
  // A path to the file that a shell takes, for the commands suggested.
  virtual std::string PathOf(std::string_view name) { return NameOf(name); }
};

enum class Kind {
  kCannotOpen,        // missing or refused: the letter stops with its run-time error
  kCannotRead,        // a read fails during the view
  kEmpty,             // no text at all
  kUnseen,            // lines scroll out of sight before the wait
  kWide,              // lines of 80 columns or more
  kHeadingAtPageEnd,  // a paged item's page ends on a topic heading
  kLonePage,          // a paged item's page holds one line or none
  kBareLineFeed,      // line feeds without a carriage return among DOS line ends
  kUnixText,          // every line ends in a line feed alone
  kUtf8,              // UTF-8 text, which shows as pairs of odd glyphs
  kAfterCtrlZ,        // text after a Ctrl-Z, never shown
};

struct Finding {
  std::string menu;   // "Love Poems"
  std::string title;  // "Dreams Of Passion"
  std::string file;   // as the disk names it
  Kind kind;
  std::string what;   // what the reader meets, and what to do about it
};

// Every item of every menu, in the order of the menus. Reads drive A only.
std::vector<Finding> CheckDisk(Disk& disk);

// The finding as one line of the report.
std::string Describe(const Finding& finding);

}  // namespace letter::check
