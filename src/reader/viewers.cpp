// The two ways a data file reaches the screen, and the footer that ends a
// screen of the introduction or a story.
#include <limits>
#include <span>

#include "console/text_scan.hpp"
#include "reader/letter.hpp"

namespace letter {
namespace {

constexpr int kPageLines = 23;
constexpr int kFooterColor = Blink | LightGreen;
constexpr int kEveryLine = std::numeric_limits<int>::max();

}  // namespace

// Copying one line is: while not at its end, ReadChar into Ch and WriteChar
// it; then SkipLine and WriteLine. A carriage return never reaches the
// screen, since the line stops before it, and the screen line is ended
// instead; every other byte goes out as it is.
//
// That comes to the same as writing the file's bytes as they stand, with
// every carriage return taken as a screen line end (Screen::PutLines): a line
// feed right after one belongs to it, and a carriage return and line feed are
// the two bytes that end a line on the screen. So the text goes out in the
// stretches the data file has read ahead, line ends and all, and Ch ends
// holding the last byte copied that was not part of a line end, as if each
// had passed through it. Copies up to `limit` lines and returns how many (to
// the end of the file, uncounted, with kEveryLine); a last line without its
// line end counts, and is ended on the screen.
int Letter::CopyLines(int limit) {
  const text_scan::Kernels& scan = text_scan::Active();
  int copied = 0;
  bool in_line = false;  // part of a line is out, its end is not
  while (copied < limit) {
    std::span<const uint8_t> ahead = data_file_.Ahead(Place::Here());
    if (ahead.empty()) break;
    // As far as the end of the line that fills the count, if there is one.
    size_t found = 0;
    size_t take = ahead.size();
    if (limit != kEveryLine) {
      take = scan.after_nth(ahead.data(), ahead.size(), '\r', static_cast<size_t>(limit - copied), &found);
      if (take < ahead.size() && ahead[take] == '\n') ++take;
    }
    std::span<const uint8_t> stretch = ahead.first(take);
    // The line feed of a carriage return that ends what was read ahead may
    // be in what is read next: that line end is SkipLine's.
    const bool open_end = stretch.back() == '\r';
    if (open_end) stretch = stretch.first(stretch.size() - 1);
    console_.WriteLines(stretch.data(), stretch.size());
    data_file_.Skip(stretch.size());
    if (size_t last = scan.last_character(stretch.data(), stretch.size()); last < stretch.size()) {
      globals_.Ch = stretch[last];
    }
    copied += static_cast<int>(found);
    if (open_end) {
      data_file_.SkipLine(Place::Here());
      console_.WriteLine();
      in_line = false;
    } else {
      // A line feed alone is a character like any other, inside its line.
      const size_t size = stretch.size();
      in_line = !(size >= 2 && stretch[size - 2] == '\r' && stretch[size - 1] == '\n');
    }
  }
  // The last line had no line end in the file, but it is ended on the screen.
  if (in_line) {
    console_.WriteLine();
    ++copied;
  }
  return copied;
}

void Letter::ShowPlain() { CopyLines(kEveryLine); }

// The end of the file is not looked at inside a page: once it is reached, the
// rest of the page comes out as empty lines, and every page ends with a wait.
void Letter::ShowPaged() {
  while (!data_file_.AtEndOfFile(Place::Here())) {
    for (int line = CopyLines(kPageLines); line < kPageLines; ++line) console_.WriteLine();
    console_.WaitForEnter();
  }
}

void Letter::PressEnter() {
  console_.SetTextColor(kFooterColor);
  // A signed count from PauseLine up to FooterLines: none once a paged view
  // has set PauseLine past it.
  for (int line = globals_.PauseLine; line <= globals_.FooterLines; ++line) console_.WriteLine();
  console_.WriteText("---- Press Enter ----", 0);
  console_.WriteLine();
  console_.SetTextColor(White);
  console_.WaitForEnter();
  console_.ClearScreen();
}

}  // namespace letter
