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
void Letter::CopyLine() {
  while (!data_file_.AtEndOfLine(Place::Here())) {
    globals_.Ch = data_file_.ReadChar(Place::Here());
    console_.WriteChar(globals_.Ch);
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
