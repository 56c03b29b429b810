// The two ways a data file reaches the screen, and the footer that ends a
// screen of the introduction or a story.
#include <algorithm>

#include "reader/letter.hpp"

namespace letter {
namespace {

constexpr int kPageLines = 23;
constexpr int kFooterColor = Blink | LightGreen;

}  // namespace

// Copying one line is: while not at its end, ReadChar into Ch and WriteChar
// it; then SkipLine and WriteLine. A carriage return never reaches the
// screen, since the line stops before it, and the screen line is ended
// instead; every other byte goes out as it is.
//
// That comes to the same as writing the file's bytes as they stand, with
// every carriage return taken as a screen line end (Console::WriteLines): a
// line feed right after one belongs to it, and a carriage return and line
// feed are the two bytes that end a line on the screen. So the lines go out
// as the data file hands them over, line ends and all, and Ch ends holding
// the last byte copied that was not part of a line end, as if each had
// passed through it. Copies up to `limit` lines and returns how many; a last
// line without its line end counts, and is ended on the screen.
int Letter::CopyLines(size_t limit) {
  size_t copied = 0;
  bool open = false;  // part of a line is out, its end is not
  while (copied < limit) {
    const DosTextFile::Lines lines = data_file_.NextLines(limit - copied, Place::Here());
    if (lines.bytes.empty()) break;
    console_.WriteLines(lines.bytes.data(), lines.bytes.size(), lines.shape);
    if (lines.last_character) globals_.Ch = *lines.last_character;
    copied += lines.shape.ends;
    open = lines.open;
  }
  // The last line had no line end in the file, but it is ended on the screen.
  if (open) {
    console_.WriteLine();
    ++copied;
  }
  return static_cast<int>(std::min(copied, limit));
}

void Letter::ShowPlain() { CopyLines(DosTextFile::kAllLines); }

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
