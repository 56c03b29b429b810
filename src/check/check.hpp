// A disk as the letter would show it: every item opened through drive A and
// shown by the letter's own viewers on the screen model, and what a reader
// would miss or stumble over, item by item.
//
// What is found is plain data; Describe alone puts a finding into words, so
// that letter-check, the page and whatever else shows findings say the same.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/drive.hpp"
#include "console/screen.hpp"
#include "reader/catalogue.hpp"

namespace letter::check {

// What is looked at: drive A, and what each file is called there.
class Disk {
 public:
  virtual ~Disk() = default;
  virtual Drive& drive() = 0;
  // The name the file goes by on the disk, for messages.
  virtual std::string NameOf(std::string_view name) { return std::string(name); }
  // The file's path on the host, when drive A is a folder there: a command
  // on it mends the file itself.
  virtual std::optional<std::string> PathOf(std::string_view) { return std::nullopt; }
  // The diskette image or drive that drive A is, when it is one: its files
  // are mended through it, never through a path of the same name.
  virtual std::optional<std::string> Image() { return std::nullopt; }
  // The folders in drive A's root, and one of them as a drive of its own:
  // where files copied one folder too deep are. The letter never looks
  // there; the checker does when files are missing.
  virtual std::vector<std::string> Subfolders() { return {}; }
  virtual std::unique_ptr<Drive> Subfolder(const std::string&) { return nullptr; }
};

enum class Kind {
  kCannotOpen,        // missing or refused: the letter stops with its run-time error
  kCannotRead,        // a read fails during the view, or before the file's end
  kEmpty,             // no text at all
  kUnseen,            // lines scroll out of sight before the wait
  kWide,              // lines of 80 columns or more
  kHeadingAtPageEnd,  // a paged item's page ends on a topic heading
  kLonePage,          // a paged item's page holds one line or none
  kBareLineFeed,      // line feeds without a carriage return among DOS line ends
  kUnixText,          // every line ends in a line feed alone
  kUtf8,              // UTF-8 text, which shows as pairs of odd glyphs
  kAfterCtrlZ,        // text after a Ctrl-Z, never shown
  kInSubfolder,       // the missing files are all in one folder of drive A, not in its root
};

// How a file's lines end, for the command that gives it DOS line ends.
enum class LineEnds {
  kDos,    // CR LF, or a carriage return alone: nothing to do
  kUnix,   // every one a line feed alone
  kMixed,  // some of each
};

// How many lines or pages a finding names before it only counts the rest.
inline constexpr size_t kPlacesNamed = 5;

struct Finding {
  Kind kind = Kind::kEmpty;
  std::string menu;   // "Love Poems"
  std::string title;  // "Dreams Of Passion"
  std::string file;   // as the disk names it, byte for byte; for kInSubfolder the folder

  // The lines of the file (kWide, kBareLineFeed, kAfterCtrlZ) or the pages of
  // the view (kUnseen when paged, kHeadingAtPageEnd, kLonePage) the finding
  // is about, from 1: the first few of `count`. For kBareLineFeed, the line
  // of the first one; `count` then counts the line feeds. For kInSubfolder,
  // `count` is how many of the files the folder holds, and `menu` and
  // `title` are empty: the finding is about the disk.
  std::vector<uint64_t> at;
  uint64_t count = 0;
  // For each page of `at`: the heading it ends on (kHeadingAtPageEnd) or its
  // one line, empty when it has none (kLonePage), as the screen shows it.
  std::vector<std::string> shown;

  // kCannotOpen, kCannotRead: the DOS error, and the report the letter stops
  // with; no report when the view went well and only reading on to the
  // file's physical end failed.
  int dos_error = 0;
  std::optional<std::string> report;

  // kUnseen: the screen rows that scroll away unseen, and for a view without
  // pages how many lines it shows whole.
  bool paged = false;
  uint64_t rows = 0;
  int64_t room = 0;

  uint64_t columns = 0;  // kWide: the widest line's
  uint64_t bytes = 0;    // kAfterCtrlZ: after the Ctrl-Z

  // kUtf8: the first character of more than one byte as the file holds it,
  // and how many characters code page 437 has no glyph for.
  std::string character;
  uint64_t no_glyph = 0;
  LineEnds line_ends = LineEnds::kDos;  // kUtf8, kUnixText, kBareLineFeed

  // Where a command can mend the file (see Disk): at most one is set.
  std::optional<std::string> path;
  std::optional<std::string> image;

  friend bool operator==(const Finding&, const Finding&) = default;
};

// Every item of every menu, in the order of the menus. Reads drive A only.
std::vector<Finding> CheckDisk(Disk& disk);

// The finding as one line of the report: menu, title and file, then what the
// reader meets and what to do about it. Everything that came from the disk
// is quoted for a terminal; a command can be pasted into a shell as it is.
std::string Describe(const Finding& finding);

// The report letter-check prints: a line for each finding, then one that
// counts them.
void WriteReport(const std::vector<Finding>& findings, std::ostream& out);
// The same for the disk, checked here; returns what was found.
std::vector<Finding> WriteReport(Disk& disk, std::ostream& out);

// One wait of an item's view: the screen as it stands, and the rows of it
// written since the wait before, from `first` up to `end`. Waits are counted
// from 1, each after something was written: for a paged view, its pages.
struct Wait {
  uint64_t number;
  const Screen& screen;
  int first;
  int end;
};

// Shows every item as CheckDisk does and hands each wait to `look`.
void ViewEveryItem(Disk& disk, const std::function<void(const CatalogueItem&, const Wait&)>& look);

// An item that a terminal of fewer than 25 rows cannot show whole at a wait
// (see small_terminal.hpp): a note for the author, apart from the findings.
struct CutItem {
  std::string menu;
  std::string title;
  std::string file;  // as the disk names it
  bool paged = false;
  // The waits (pages, for a paged view) that leave rows of text out: the
  // first few of `count`, and the most rows left out at one of them.
  std::vector<uint64_t> at;
  uint64_t count = 0;
  uint64_t rows = 0;

  friend bool operator==(const CutItem&, const CutItem&) = default;
};

// The note: a line that says what was looked at, then one for each item.
void WriteRowsNote(const std::vector<CutItem>& items, int rows, std::ostream& out);

}  // namespace letter::check
