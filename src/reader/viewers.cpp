// The two ways a data file reaches the screen, and the footer that ends a
// screen of the introduction or a story.
#include "reader/letter.hpp"

namespace letter {
namespace {

constexpr int kPageLines = 23;
constexpr int kFooterColor = Blink | LightGreen;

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

void Letter::ShowPlain() {
  while (!data_file_.AtEndOfFile(Place::Here())) CopyLine();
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
