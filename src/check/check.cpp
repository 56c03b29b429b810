#include "check/check.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "check/file_scan.hpp"
#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/screen.hpp"
#include "console/stops.hpp"
#include "reader/catalogue.hpp"
#include "reader/letter.hpp"

namespace letter::check {
namespace {

// How many pages or lines a finding names before it only counts the rest.
constexpr size_t kNamed = 5;

// "2", "2 and 5", "2, 5 and 7", "2, 5, 7, 9, 11 and 3 more".
std::string Numbers(const std::vector<uint64_t>& named, uint64_t total) {
  std::string text;
  for (size_t i = 0; i < named.size(); ++i) {
    if (i > 0) text += i + 1 == named.size() && total == named.size() ? " and " : ", ";
    text += std::to_string(named[i]);
  }
  if (total > named.size()) text += " and " + std::to_string(total - named.size()) + " more";
  return text;
}

std::string Count(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

bool IsLetter(uint8_t glyph) {
  return (glyph >= 'A' && glyph <= 'Z') || (glyph >= 'a' && glyph <= 'z') || (glyph >= 0x80 && glyph <= 0x9A) ||
         (glyph >= 0xA0 && glyph <= 0xA5);
}

// Of its accented letters, code page 437 has upper-case forms of only a few.
bool IsLowerCase(uint8_t glyph) {
  if (glyph >= 'a' && glyph <= 'z') return true;
  if (glyph < 0x80 || !IsLetter(glyph)) return false;
  for (uint8_t upper : {0x80, 0x8E, 0x8F, 0x90, 0x92, 0x99, 0x9A, 0xA5}) {
    if (glyph == upper) return false;
  }
  return true;
}

bool RowIsEmpty(const Screen& screen, int row) {
  for (int column = 0; column < Screen::kColumns; ++column) {
    const uint8_t glyph = screen.At(row, column).glyph;
    if (!GlyphCopiesAsSpace(glyph)) return false;
  }
  return true;
}

// A topic heading has letters and none of them in lower case; that text
// follows it is for the caller to see.
bool RowLooksLikeHeading(const Screen& screen, int row) {
  bool letters = false;
  for (int column = 0; column < Screen::kColumns; ++column) {
    const uint8_t glyph = screen.At(row, column).glyph;
    if (IsLowerCase(glyph)) return false;
    letters = letters || IsLetter(glyph);
  }
  return letters;
}

std::string Shown(const Screen& screen, int row) {
  std::string text = RowText(screen, row);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// The reader for whom the letter shows one item: Enter at every wait, and a
// look at the screen as it stands there.
//
// The rows of the view are counted from the top of the cleared screen down,
// those scrolled away included, so that row n of the view stands on screen
// row n - Scrolls(). What is written between two waits lands on the rows
// from the one below the last wait's cursor down to this wait's cursor: the
// part of it that lies above the top of the screen now was never in sight.
class Viewing : public Keyboard, public Display {
 public:
  struct Page {
    uint64_t number;
    std::string line;  // the heading, or the one line of a page
  };

  explicit Viewing(bool paged) : paged_(paged) {}

  // A viewer never asks for a number, and Enter alone would never give one.
  Key ReadKey() override { return awaiting_choice_ ? kKeyBreak : kKeyEnter; }

  void PresentBeforeWait(const Screen& screen, Awaiting awaiting) override {
    awaiting_choice_ = awaiting == Awaiting::kChoice;
    const int64_t top = static_cast<int64_t>(screen.Scrolls());
    const int64_t cursor = top + screen.CursorRow();
    const int64_t end = cursor + (screen.CursorColumn() > 0 ? 1 : 0);
    if (rows_before_first_wait_ < 0) rows_before_first_wait_ = std::max<int64_t>(end - next_row_, 0);
    if (end > next_row_) {
      ++stretches_;
      if (top > next_row_) {
        if (unseen_in_.size() < kNamed) unseen_in_.push_back(stretches_);
        ++unseen_stretches_;
        unseen_rows_ += static_cast<uint64_t>(top - next_row_);
      }
      if (paged_) LookAtPage(screen, static_cast<int>(std::max(next_row_, top) - top), static_cast<int>(end - top),
                             top <= next_row_);
    }
    next_row_ = cursor + 1;  // Enter ends the line the wait stood on
  }
  void OfferProgress(const Screen&) override {}

  // Rows written before the first wait, -1 when there was none.
  int64_t rows_before_first_wait() const { return rows_before_first_wait_; }
  uint64_t unseen_rows() const { return unseen_rows_; }
  // The stretches (pages, for a paged view) that lost rows, the first few.
  const std::vector<uint64_t>& unseen_in() const { return unseen_in_; }
  uint64_t unseen_stretches() const { return unseen_stretches_; }
  const std::vector<Page>& headings() const { return headings_; }
  uint64_t heading_count() const { return heading_count_; }
  const std::vector<Page>& lone_pages() const { return lone_pages_; }
  uint64_t lone_count() const { return lone_count_; }

 private:
  // The rows of this page that stand on the screen, from screen row `first`
  // up to `end`; `whole` when none of them scrolled away.
  void LookAtPage(const Screen& screen, int first, int end, bool whole) {
    if (pending_heading_ && whole && first < end && !RowIsEmpty(screen, first)) {
      if (headings_.size() < kNamed) headings_.push_back(*pending_heading_);
      ++heading_count_;
    }
    pending_heading_.reset();
    int lines = 0;
    int last = -1;
    for (int row = first; row < end; ++row) {
      if (!RowIsEmpty(screen, row)) {
        ++lines;
        last = row;
      }
    }
    if (lines <= 1) {
      if (lone_pages_.size() < kNamed) lone_pages_.push_back({stretches_, lines == 1 ? Shown(screen, last) : ""});
      ++lone_count_;
    }
    if (first < end && RowLooksLikeHeading(screen, end - 1)) {
      pending_heading_ = Page{stretches_, Shown(screen, end - 1)};
    }
  }

  bool paged_;
  bool awaiting_choice_ = false;
  int64_t next_row_ = 0;  // of the view: where the next writing lands
  uint64_t stretches_ = 0;  // of writing, each closed by a wait
  int64_t rows_before_first_wait_ = -1;
  uint64_t unseen_rows_ = 0;
  std::vector<uint64_t> unseen_in_;
  uint64_t unseen_stretches_ = 0;
  std::optional<Page> pending_heading_;  // the last page ended on it
  std::vector<Page> headings_;
  uint64_t heading_count_ = 0;
  std::vector<Page> lone_pages_;
  uint64_t lone_count_ = 0;
};

// The outcome of the letter showing one item, as the reader would meet it.
struct View {
  std::optional<RunError> error;
  bool opened = false;  // the error came after the file was open
};

View Show(const MenuRow& row, Drive& drive, Viewing& viewing) {
  Console console(viewing, viewing);
  Letter letter(console, drive);
  try {
    letter.ShowChosen(row);
  } catch (const RunError& error) {
    return {error, letter.DataFileIsOpen()};
  } catch (const BreakStop&) {
    // Only a viewer that asked for a number gets here; what it showed counts.
  }
  return {};
}

// Drive A with every file there and empty: what an item's view adds around
// its text.
class EmptyDrive : public Drive {
 public:
  int Open(std::string_view, std::unique_ptr<DriveFile>* file) override {
    *file = std::make_unique<EmptyFile>();
    return 0;
  }

 private:
  class EmptyFile : public DriveFile {
   public:
    int Read(uint8_t*, size_t, size_t* count) override {
      *count = 0;
      return 0;
    }
  };
};

// How many lines of text a view without pages shows whole: the rows above
// the wait, less what the letter writes around the text (a story's footer).
int64_t RoomForText(const MenuRow& row) {
  EmptyDrive empty;
  Viewing viewing(false);
  Show(row, empty, viewing);
  return Screen::kRows - 1 - std::max<int64_t>(viewing.rows_before_first_wait(), 0);
}

std::string DosErrorName(int code) {
  switch (code) {
    case kFileNotFound:
      return "file not found";
    case kPathNotFound:
      return "path not found";
    case kAccessDenied:
      return "access denied";
    case kDriveNotReady:
      return "drive not ready";
    case kGeneralFailure:
      return "general failure";
    default:
      return "DOS error " + std::to_string(code);
  }
}

// A path as a shell takes it: quoted unless it is plain, and never taken
// for an option.
std::string ShellWord(std::string path) {
  if (path.starts_with('-')) path = "./" + path;
  if (path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/+-") ==
                           std::string::npos) {
    return path;
  }
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// `filter` run over the file, through `then` when there is one, and the
// result put in its place.
std::string Rewrite(const std::string& filter, const std::string& path, const std::string& then = {}) {
  const std::string file = ShellWord(path);
  const std::string fresh = ShellWord(path + ".new");
  return filter + " " + file + (then.empty() ? "" : " | " + then) + " > " + fresh + " && mv " + fresh + " " + file;
}

// A carriage return before every line feed; the second form first takes
// away any that are there, for files whose lines end both ways.
constexpr const char* kDosLineEnds = "sed 's/$/\\r/'";
constexpr const char* kEveryLineDos = "sed 's/\\r*$/\\r/'";

std::string GlyphsOf(const std::string& bytes) {
  std::string shown;
  for (char c : bytes) shown += Cp437ToUtf8(static_cast<uint8_t>(c));
  return shown;
}

class ItemCheck {
 public:
  ItemCheck(Disk& disk, const CatalogueItem& item, std::vector<Finding>* findings)
      : disk_(disk), row_(*item.row), findings_(*findings), name_(item.file_name) {
    base_ = Finding{item.menu, std::string(row_.title), disk.NameOf(name_), Kind::kEmpty, {}};
  }

  void Run() {
    const bool paged = row_.viewer == Viewer::kPaged;
    Viewing viewing(paged);
    View view = Show(row_, disk_.drive(), viewing);
    if (view.error) {
      const RunError& error = *view.error;
      const std::string ending = "the letter stops there with \"" + error.Report() + "\"";
      if (!view.opened && error.code() == kFileNotFound) {
        Add(Kind::kCannotOpen, "is missing: " + ending);
      } else {
        Add(view.opened ? Kind::kCannotRead : Kind::kCannotOpen,
            std::string(view.opened ? "cannot be read (" : "cannot be opened (") + DosErrorName(error.code()) +
                "): " + ending);
      }
      return;
    }

    const FileFacts facts = ScanFile(disk_.drive(), name_);
    if (facts.error != 0) {
      Add(Kind::kCannotRead, "cannot be read to its end (" + DosErrorName(facts.error) + ")");
      return;
    }
    if (facts.text_bytes == 0) Add(Kind::kEmpty, "holds no text: its screen stays empty");
    Unseen(viewing, paged);
    Wide(facts);
    Pages(viewing);
    LineEndsAndCharacters(facts);
    if (facts.text_after_ctrl_z) {
      Add(Kind::kAfterCtrlZ, "has " + Count(facts.bytes_after_ctrl_z, "byte", "bytes") + " after the Ctrl-Z on line " +
                                 std::to_string(facts.ctrl_z_line) + ", which the letter never shows");
    }
  }

 private:
  void Add(Kind kind, std::string what) {
    Finding finding = base_;
    finding.kind = kind;
    finding.what = std::move(what);
    findings_.push_back(std::move(finding));
  }

  void Unseen(const Viewing& viewing, bool paged) {
    const uint64_t rows = viewing.unseen_rows();
    if (rows == 0) return;
    if (!paged) {
      Add(Kind::kUnseen, std::string("its first ") + (rows == 1 ? "line scrolls" : Count(rows, "", "lines scroll")) +
                             " out of sight before the wait (" + std::to_string(RoomForText(row_)) +
                             " lines show whole here)");
      return;
    }
    const uint64_t pages = viewing.unseen_stretches();
    Add(Kind::kUnseen, std::string(pages == 1 ? "on page " : "on pages ") + Numbers(viewing.unseen_in(), pages) +
                           ", " + Count(rows, "line scrolls", "lines scroll") + " out of sight before the " +
                           (pages == 1 ? "wait" : "waits"));
  }

  void Wide(const FileFacts& facts) {
    if (facts.wide_count == 0) return;
    const std::string advice = "; keep lines to 79 columns";
    if (facts.wide_count == 1) {
      const FileFacts::WideLine& line = facts.wide_lines.front();
      Add(Kind::kWide, "line " + std::to_string(line.line) + " is " + std::to_string(line.columns) +
                           (line.columns == 80 ? " columns wide, so the screen row below it stays empty"
                                               : " columns wide and wraps onto the next screen row") +
                           advice);
      return;
    }
    std::vector<uint64_t> lines;
    for (const FileFacts::WideLine& line : facts.wide_lines) lines.push_back(line.line);
    Add(Kind::kWide, "lines " + Numbers(lines, facts.wide_count) + " are 80 columns or wider (up to " +
                         std::to_string(facts.widest) +
                         "): each wraps onto the next screen row or leaves it empty" + advice);
  }

  void Pages(const Viewing& viewing) {
    if (uint64_t count = viewing.heading_count(); count > 0) {
      std::vector<uint64_t> pages;
      std::string headings;
      for (const Viewing::Page& page : viewing.headings()) {
        pages.push_back(page.number);
        headings += (headings.empty() ? "\"" : ", \"") + page.line + "\"";
      }
      if (count == 1) {
        const std::string next = std::to_string(pages.front() + 1);
        Add(Kind::kHeadingAtPageEnd, "page " + std::to_string(pages.front()) + " ends on the heading " + headings +
                                         ", whose text is on page " + next +
                                         ": pad with empty lines so that the heading starts page " + next);
      } else {
        Add(Kind::kHeadingAtPageEnd, "pages " + Numbers(pages, count) + " end on a heading (" + headings +
                                         ") whose text is on the next page: pad with empty lines so that each "
                                         "heading starts the next page");
      }
    }
    if (uint64_t count = viewing.lone_count(); count > 0) {
      std::vector<uint64_t> pages;
      for (const Viewing::Page& page : viewing.lone_pages()) pages.push_back(page.number);
      const std::string& line = viewing.lone_pages().front().line;
      if (count > 1) {
        Add(Kind::kLonePage, "pages " + Numbers(pages, count) + " hold one line or none");
      } else if (!line.empty()) {
        Add(Kind::kLonePage, "page " + std::to_string(pages.front()) + " holds only one line, \"" + line + "\"");
      } else {
        Add(Kind::kLonePage, "page " + std::to_string(pages.front()) + " shows only empty lines");
      }
    }
  }

  void LineEndsAndCharacters(const FileFacts& facts) {
    const std::string path = disk_.PathOf(name_);
    if (facts.LooksLikeUtf8()) {
      std::string what = "looks like UTF-8 text";
      if (facts.UnixLineEnds()) what += " with Unix line ends";
      what += ": \"" + facts.first_utf8 + "\" shows as \"" + GlyphsOf(facts.first_utf8) + "\"";
      std::string target = "CP437";
      if (facts.outside_cp437 > 0) {
        what += ", and " + Count(facts.outside_cp437, "character has", "characters have") +
                " no glyph in code page 437";
        target += "//TRANSLIT";
      }
      // A file with DOS line ends already keeps them through iconv.
      const std::string line_ends = facts.bare_line_feeds == 0 ? ""
                                    : facts.UnixLineEnds()     ? kDosLineEnds
                                                               : kEveryLineDos;
      Add(Kind::kUtf8, what + "; convert it: " + Rewrite("iconv -f UTF-8 -t " + target, path, line_ends));
      return;
    }
    if (facts.UnixLineEnds()) {
      Add(Kind::kUnixText, "has Unix line ends (a line feed alone), so its lines step down the screen in a "
                           "staircase; give it DOS line ends: " + Rewrite(kDosLineEnds, path));
    } else if (facts.bare_line_feeds > 0) {
      Add(Kind::kBareLineFeed,
          "has " + Count(facts.bare_line_feeds, "line feed", "line feeds") +
              " without a carriage return (the first at the end of line " +
              std::to_string(facts.first_bare_line_feed_line) +
              "), after which the text steps down without going back to the left edge; end every line with CR LF: " +
              Rewrite(kEveryLineDos, path));
    }
  }

  Disk& disk_;
  const MenuRow& row_;
  std::vector<Finding>& findings_;
  std::string name_;  // the 8.3 name, without the drive
  Finding base_;
};

}  // namespace

std::vector<Finding> CheckDisk(Disk& disk) {
  std::vector<Finding> findings;
  for (const CatalogueItem& item : AllItems()) ItemCheck(disk, item, &findings).Run();
  return findings;
}

std::string Describe(const Finding& finding) {
  return finding.menu + ", \"" + finding.title + "\" (" + finding.file + "): " + finding.what;
}

}  // namespace letter::check
