#include "check/check.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "check/file_scan.hpp"
#include "console/console.hpp"
#include "console/dos_words.hpp"
#include "console/cp437.hpp"
#include "console/outside_text.hpp"
#include "console/screen.hpp"
#include "console/stops.hpp"
#include "reader/catalogue.hpp"
#include "reader/letter.hpp"

namespace letter::check {
namespace {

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
  // `look` sees the screen at each wait after something was written.
  void OnWait(std::function<void(const Wait&)> look) { at_wait_ = std::move(look); }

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
        if (unseen_in_.size() < kPlacesNamed) unseen_in_.push_back(stretches_);
        ++unseen_stretches_;
        unseen_rows_ += static_cast<uint64_t>(top - next_row_);
      }
      const int first = static_cast<int>(std::max(next_row_, top) - top);
      if (paged_) LookAtPage(screen, first, static_cast<int>(end - top), top <= next_row_);
      if (at_wait_) at_wait_(Wait{stretches_, screen, first, static_cast<int>(end - top)});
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
      if (headings_.size() < kPlacesNamed) headings_.push_back(*pending_heading_);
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
      if (lone_pages_.size() < kPlacesNamed) lone_pages_.push_back({stretches_, lines == 1 ? Shown(screen, last) : ""});
      ++lone_count_;
    }
    if (first < end && RowLooksLikeHeading(screen, end - 1)) {
      pending_heading_ = Page{stretches_, Shown(screen, end - 1)};
    }
  }

  bool paged_;
  std::function<void(const Wait&)> at_wait_;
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

std::string GlyphsOf(const std::string& bytes) {
  std::string shown;
  for (char c : bytes) shown += Cp437ToUtf8(static_cast<uint8_t>(c));
  return shown;
}

class ItemCheck {
 public:
  ItemCheck(Disk& disk, const CatalogueItem& item, std::vector<Finding>* findings)
      : disk_(disk), row_(*item.row), findings_(*findings), name_(item.file_name) {
    base_.menu = item.menu;
    base_.title = std::string(row_.title);
    base_.file = disk.NameOf(name_);
  }

  void Run() {
    const bool paged = row_.viewer == Viewer::kPaged;
    Viewing viewing(paged);
    View view = Show(row_, disk_.drive(), viewing);
    if (view.error) {
      Finding& finding = Add(view.opened ? Kind::kCannotRead : Kind::kCannotOpen);
      finding.dos_error = view.error->code();
      finding.report = view.error->Report();
      return;
    }

    const FileFacts facts = ScanFile(disk_.drive(), name_);
    if (facts.error != 0) {
      Add(Kind::kCannotRead).dos_error = facts.error;
      return;
    }
    if (facts.text_bytes == 0) Add(Kind::kEmpty);
    Unseen(viewing, paged);
    Wide(facts);
    Pages(viewing);
    LineEndsAndCharacters(facts);
    if (facts.text_after_ctrl_z) {
      Finding& finding = Add(Kind::kAfterCtrlZ);
      finding.at = {facts.ctrl_z_line};
      finding.count = 1;
      finding.bytes = facts.bytes_after_ctrl_z;
    }
  }

 private:
  Finding& Add(Kind kind) {
    findings_.push_back(base_);
    findings_.back().kind = kind;
    return findings_.back();
  }

  void Unseen(const Viewing& viewing, bool paged) {
    if (viewing.unseen_rows() == 0) return;
    Finding& finding = Add(Kind::kUnseen);
    finding.paged = paged;
    finding.rows = viewing.unseen_rows();
    if (paged) {
      finding.at = viewing.unseen_in();
      finding.count = viewing.unseen_stretches();
    } else {
      finding.room = RoomForText(row_);
    }
  }

  void Wide(const FileFacts& facts) {
    if (facts.wide_count == 0) return;
    Finding& finding = Add(Kind::kWide);
    for (const FileFacts::WideLine& line : facts.wide_lines) finding.at.push_back(line.line);
    finding.count = facts.wide_count;
    finding.columns = facts.widest;
  }

  void Pages(const Viewing& viewing) {
    if (viewing.heading_count() > 0) {
      Finding& finding = Add(Kind::kHeadingAtPageEnd);
      for (const Viewing::Page& page : viewing.headings()) {
        finding.at.push_back(page.number);
        finding.shown.push_back(page.line);
      }
      finding.count = viewing.heading_count();
    }
    if (viewing.lone_count() > 0) {
      Finding& finding = Add(Kind::kLonePage);
      for (const Viewing::Page& page : viewing.lone_pages()) {
        finding.at.push_back(page.number);
        finding.shown.push_back(page.line);
      }
      finding.count = viewing.lone_count();
    }
  }

  void LineEndsAndCharacters(const FileFacts& facts) {
    const LineEnds line_ends = facts.bare_line_feeds == 0 ? LineEnds::kDos
                               : facts.UnixLineEnds()     ? LineEnds::kUnix
                                                          : LineEnds::kMixed;
    Finding* finding = nullptr;
    if (facts.LooksLikeUtf8()) {
      finding = &Add(Kind::kUtf8);
      finding->character = facts.first_utf8;
      finding->no_glyph = facts.outside_cp437;
    } else if (line_ends == LineEnds::kUnix) {
      finding = &Add(Kind::kUnixText);
    } else if (line_ends == LineEnds::kMixed) {
      finding = &Add(Kind::kBareLineFeed);
      finding->at = {facts.first_bare_line_feed_line};
      finding->count = facts.bare_line_feeds;
    } else {
      return;
    }
    finding->line_ends = line_ends;
    finding->path = disk_.PathOf(name_);
    finding->image = disk_.Image();
  }

  Disk& disk_;
  const MenuRow& row_;
  std::vector<Finding>& findings_;
  std::string name_;  // the 8.3 name, without the drive
  Finding base_;
};

// The words of a finding, after the item it is about.
class Wording {
 public:
  explicit Wording(const Finding& finding) : f_(finding) {}

  std::string What() const {
    switch (f_.kind) {
      case Kind::kCannotOpen:
      case Kind::kCannotRead:
        return CannotOpenOrRead();
      case Kind::kEmpty:
        return "holds no text: its screen stays empty";
      case Kind::kUnseen:
        return Unseen();
      case Kind::kWide:
        return Wide();
      case Kind::kHeadingAtPageEnd:
        return HeadingAtPageEnd();
      case Kind::kLonePage:
        return LonePage();
      case Kind::kBareLineFeed:
        return "has " + Count(f_.count, "line feed", "line feeds") +
               " without a carriage return (the first at the end of line " + First() +
               "), after which the text steps down without going back to the left edge; end every line with CR LF" +
               Mend(kEveryLineDos);
      case Kind::kUnixText:
        return "has Unix line ends (a line feed alone), so its lines step down the screen in a staircase; give it "
               "DOS line ends" + Mend(kDosLineEnds);
      case Kind::kUtf8:
        return Utf8();
      case Kind::kInSubfolder:
        return InSubfolder();
      case Kind::kAfterCtrlZ:
        return "has " + Count(f_.bytes, "byte", "bytes") + " after the Ctrl-Z on line " + First() +
               ", which the letter never shows";
    }
    return {};
  }

 private:
  std::string First() const { return f_.at.empty() ? "?" : std::to_string(f_.at.front()); }

  std::string InSubfolder() const {
    const size_t items = AllItems().size();
    return std::string(f_.count == items ? "All " + std::to_string(items) + " files are"
                       : f_.count == 1   ? "The missing file is"
                                         : "The " + std::to_string(f_.count) + " missing files are all") +
           " in the folder " + OutsideText(f_.file) +
           " of the drive, not in its root, where the letter looks for them: copy the files themselves into the "
           "root (mcopy -s, or a drag of the folder, copies the folder with them)";
  }

  std::string CannotOpenOrRead() const {
    if (!f_.report) return "cannot be read to its end (" + DosErrorName(f_.dos_error) + ")";
    const std::string ending = "the letter stops there with \"" + *f_.report + "\"";
    if (f_.kind == Kind::kCannotOpen && f_.dos_error == kFileNotFound) return "is missing: " + ending;
    return std::string(f_.kind == Kind::kCannotRead ? "cannot be read (" : "cannot be opened (") +
           DosErrorName(f_.dos_error) + "): " + ending;
  }

  std::string Unseen() const {
    if (!f_.paged) {
      return std::string("its first ") + (f_.rows == 1 ? "line scrolls" : Count(f_.rows, "", "lines scroll")) +
             " out of sight before the wait (" + std::to_string(f_.room) + " lines show whole here)";
    }
    return std::string(f_.count == 1 ? "on page " : "on pages ") + Numbers(f_.at, f_.count) + ", " +
           Count(f_.rows, "line scrolls", "lines scroll") + " out of sight before the " +
           (f_.count == 1 ? "wait" : "waits");
  }

  std::string Wide() const {
    const std::string advice = "; keep lines to 79 columns";
    if (f_.count == 1) {
      return "line " + First() + " is " + std::to_string(f_.columns) +
             (f_.columns == Screen::kColumns ? " columns wide, so the screen row below it stays empty"
                                             : " columns wide and wraps onto the next screen row") +
             advice;
    }
    return "lines " + Numbers(f_.at, f_.count) + " are 80 columns or wider (up to " + std::to_string(f_.columns) +
           "): each wraps onto the next screen row or leaves it empty" + advice;
  }

  std::string HeadingAtPageEnd() const {
    std::string headings;
    for (const std::string& heading : f_.shown) {
      headings += (headings.empty() ? "\"" : ", \"") + OutsideText(heading) + "\"";
    }
    if (f_.count == 1) {
      const std::string next = std::to_string(f_.at.front() + 1);
      return "page " + First() + " ends on the heading " + headings + ", whose text is on page " + next +
             ": pad with empty lines so that the heading starts page " + next;
    }
    return "pages " + Numbers(f_.at, f_.count) + " end on a heading (" + headings +
           ") whose text is on the next page: pad with empty lines so that each heading starts the next page";
  }

  std::string LonePage() const {
    if (f_.count > 1) return "pages " + Numbers(f_.at, f_.count) + " hold one line or none";
    if (!f_.shown.front().empty()) {
      return "page " + First() + " holds only one line, \"" + OutsideText(f_.shown.front()) + "\"";
    }
    return "page " + First() + " shows only empty lines";
  }

  std::string Utf8() const {
    std::string what = "looks like UTF-8 text";
    if (f_.line_ends == LineEnds::kUnix) what += " with Unix line ends";
    what += ": \"" + OutsideText(f_.character) + "\" shows as \"" + OutsideText(GlyphsOf(f_.character)) + "\"";
    std::string target = "CP437";
    if (f_.no_glyph > 0) {
      what += ", and " + Count(f_.no_glyph, "character has", "characters have") + " no glyph in code page 437";
      target += "//TRANSLIT";
    }
    // A file with DOS line ends already keeps them through iconv.
    const char* line_ends = f_.line_ends == LineEnds::kDos    ? ""
                            : f_.line_ends == LineEnds::kUnix ? kDosLineEnds
                                                              : kEveryLineDos;
    return what + "; convert it" + Mend("iconv -f UTF-8 -t " + target, line_ends);
  }

  // How to mend the file, after what to do: `filter` run over it, through
  // `then` when there is one, and the result put in its place. A command
  // names the file itself or none: on a diskette the file is mended where
  // the disk was made, or taken off the image and put back.
  std::string Mend(const std::string& filter, const std::string& then = {}) const {
    const std::string pipe = then.empty() ? "" : " | " + then;
    if (f_.path) {
      const std::string file = ShellWord(*f_.path);
      const std::string fresh = ShellWord(*f_.path + ".new");
      return ": " + filter + " " + file + pipe + " > " + fresh + " && mv " + fresh + " " + file;
    }
    if (f_.image) {
      const std::string image = ShellWord(*f_.image);
      const std::string name = ShellWord("::" + f_.file);
      return " where the disk was made and copy it onto the disk again, or on the image itself: d=$(mktemp -d) && "
             "mcopy -i " + image + " " + name + " \"$d/f\" && " + filter + " \"$d/f\"" + pipe +
             " > \"$d/g\" && mcopy -o -i " + image + " \"$d/g\" " + name + "; rm -r \"$d\"";
    }
    return " where the disk was made (" + filter + pipe + ")";
  }

  // A carriage return before every line feed; the second form first takes
  // away any that are there, for files whose lines end both ways.
  static constexpr const char* kDosLineEnds = "sed 's/$/\\r/'";
  static constexpr const char* kEveryLineDos = "sed 's/\\r*$/\\r/'";

  const Finding& f_;
};

// An item cut at a small terminal, after its menu, title and file.
std::string CutWords(const CutItem& item) {
  const std::string rows = std::to_string(item.rows) + (item.rows == 1 ? " row" : " rows");
  std::string what = item.menu + ", \"" + item.title + "\" (" + OutsideText(item.file) + "): ";
  if (!item.paged) return what + rows + " of its text " + (item.rows == 1 ? "is" : "are") + " left out at the wait";
  return what + (item.count == 1 ? "on page " : "on pages ") + Numbers(item.at, item.count) + ", " +
         (item.count == 1 ? "" : "up to ") + rows + " of text " + (item.rows == 1 ? "is" : "are") +
         " left out at the " + (item.count == 1 ? "wait" : "waits");
}

// Files copied with the folder they were in (`mcopy -s`, a drag of the
// folder) are missing from the root one by one; when one folder there holds
// every one of them, that is the finding, in place of theirs.
void LookInSubfolders(Disk& disk, const std::vector<std::string_view>& missing, std::vector<Finding>* findings) {
  for (const std::string& name : disk.Subfolders()) {
    std::unique_ptr<Drive> folder = disk.Subfolder(name);
    if (!folder) continue;
    const bool holds_all = std::all_of(missing.begin(), missing.end(), [&](std::string_view file) {
      std::unique_ptr<DriveFile> opened;
      return folder->Open(file, &opened) == 0;
    });
    if (!holds_all) continue;
    std::erase_if(*findings, [](const Finding& finding) {
      return finding.kind == Kind::kCannotOpen && finding.dos_error == kFileNotFound;
    });
    Finding finding;
    finding.kind = Kind::kInSubfolder;
    finding.file = name;
    finding.count = missing.size();
    findings->insert(findings->begin(), std::move(finding));
    return;
  }
}

}  // namespace

std::vector<Finding> CheckDisk(Disk& disk) {
  std::vector<Finding> findings;
  std::vector<std::string_view> missing;
  for (const CatalogueItem& item : AllItems()) {
    const size_t before = findings.size();
    ItemCheck(disk, item, &findings).Run();
    if (findings.size() > before && findings[before].kind == Kind::kCannotOpen &&
        findings[before].dos_error == kFileNotFound) {
      missing.push_back(item.file_name);
    }
  }
  if (!missing.empty()) LookInSubfolders(disk, missing, &findings);
  return findings;
}

std::string Describe(const Finding& finding) {
  // A finding about the disk as a whole names no item.
  if (finding.kind == Kind::kInSubfolder) return Wording(finding).What();
  return finding.menu + ", \"" + finding.title + "\" (" + OutsideText(finding.file) + "): " + Wording(finding).What();
}

void WriteReport(const std::vector<Finding>& findings, std::ostream& out) {
  for (const Finding& finding : findings) out << Describe(finding) << "\n";
  const size_t items = AllItems().size();
  if (findings.empty()) {
    out << "All " << items << " items are there and show whole.\n";
  } else {
    out << findings.size() << (findings.size() == 1 ? " finding" : " findings") << " in " << items << " items.\n";
  }
}

void ViewEveryItem(Disk& disk, const std::function<void(const CatalogueItem&, const Wait&)>& look) {
  for (const CatalogueItem& item : AllItems()) {
    Viewing viewing(item.row->viewer == Viewer::kPaged);
    viewing.OnWait([&](const Wait& wait) { look(item, wait); });
    Show(*item.row, disk.drive(), viewing);
  }
}

std::vector<Finding> WriteReport(Disk& disk, std::ostream& out) {
  std::vector<Finding> findings = CheckDisk(disk);
  WriteReport(findings, out);
  return findings;
}

void WriteRowsNote(const std::vector<CutItem>& items, int rows, std::ostream& out) {
  const std::string terminal = "On a terminal of " + std::to_string(rows) + " rows";
  if (items.empty()) {
    out << terminal << " every item shows whole at its waits.\n";
    return;
  }
  out << terminal << ", " << items.size() << (items.size() == 1 ? " item does" : " items do")
      << " not show whole at a wait:\n";
  for (const CutItem& item : items) out << CutWords(item) << "\n";
}

}  // namespace letter::check
