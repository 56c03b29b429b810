// The two ways a data file reaches the screen, and the footer that ends a
// screen of the introduction or a story.
#include <optional>
#include <span>

#include "reader/letter.hpp"

namespace letter {
namespace {

constexpr int kPageLines = 23;
constexpr int kFooterColor = Blink | LightGreen;

bool EndsLine(std::span<const uint8_t> text) {
  return text.size() >= 2 && text[text.size() - 2] == '\r' && text.back() == '\n';
}

// What Ch would hold after copying `text` character by character: the last
// byte that is not part of a line end, if there is one.
std::optional<uint8_t> LastCharacter(std::span<const uint8_t> text) {
  while (EndsLine(text)) text = text.first(text.size() - 2);
  if (text.empty()) return std::nullopt;
  return text.back();
}

}  // namespace

// A carriage return never reaches the screen: the line stops before it and
// the screen line is ended instead. Every other byte goes out as it is.
//
// The line is copied in the runs the data file hands out rather than through
// Ch one character at a time: the screen ends the same, and Ch ends holding
// the last character copied, as if each had passed through it.
void Letter::CopyLine() {
  for (;;) {
    std::span<const uint8_t> run = data_file_.ReadRun(Place::Here());
    if (run.empty()) break;
    console_.WriteRun(run.data(), run.size());
    globals_.Ch = run.back();
  }
  data_file_.SkipLine(Place::Here());
  console_.WriteLine();
}

// Copying line by line comes to the same as copying the file's bytes as they
// are, as long as every line ends in a carriage return and line feed: those
// are the two bytes that end the screen line. So whole stretches of lines go
// out at once, and only a carriage return alone (or one whose line feed is
// not read yet) is left to CopyLine.
void Letter::ShowPlain() {
  bool in_line = false;  // part of a line is out, its end is not
  for (;;) {
    std::span<const uint8_t> ahead = data_file_.Ahead(Place::Here());
    if (ahead.empty()) break;
    std::span<const uint8_t> copied = ahead.first(console_.WriteRun(ahead.data(), ahead.size()));
    data_file_.Skip(copied.size());
    if (!copied.empty()) {
      in_line = !EndsLine(copied);
      if (std::optional<uint8_t> last = LastCharacter(copied)) globals_.Ch = *last;
    }
    if (copied.size() < ahead.size()) {
      CopyLine();
      in_line = false;
    }
  }
  // The last line had no line end in the file, but it is ended on the screen.
  if (in_line) console_.WriteLine();
}

// The end of the file is not looked at inside a page: once it is reached, the
// rest of the page comes out as empty lines, and every page ends with a wait.
void Letter::ShowPaged() {
  while (!data_file_.AtEndOfFile(Place::Here())) {
    for (int line = 1; line <= kPageLines; ++line) CopyLine();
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
