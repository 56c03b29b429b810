#include "terminal/window.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "reader/letter.hpp"
#include "support/memory_drive.hpp"
#include "support/run_letter.hpp"

namespace letter {
namespace {

using testing::MemoryDrive;

// A drive on which every item is a poem of 50 numbered lines, so that paged
// views fill their pages.
MemoryDrive LongItems(const MemoryDrive& base = {}) {
  MemoryDrive drive = base;
  std::string poem;
  for (int line = 1; line <= 50; ++line) poem += "Line " + std::to_string(line) + " of the poem\r\n";
  for (const char* name : {"newspapr.dat", "dt1.dat", "just.dat", "why.dat", "AC.dat"}) drive.Add(name, poem);
  return drive;
}

struct Run {
  Screen at_wait;  // as the reader saw it when the keys ran out
  Screen last;     // after the letter ended
};

Run RunTo(const std::string& typed, MemoryDrive drive = LongItems()) {
  const testing::LetterRun run = testing::RunLetter(typed, drive);
  return {run.at_last_wait, run.screen};
}

int RowWith(const Screen& screen, const std::string& text) {
  for (int row = 0; row < Screen::kRows; ++row) {
    if (RowText(screen, row).find(text) != std::string::npos) return row;
  }
  return -1;
}

std::vector<int> TextRows(const Screen& screen) {
  std::vector<int> rows;
  for (int row = 0; row < Screen::kRows; ++row) {
    if (!RowLooksEmpty(screen, row)) rows.push_back(row);
  }
  return rows;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> rows;
  for (int row = first; row <= last; ++row) rows.push_back(row);
  return rows;
}

void ExpectShown(const Screen& screen, int height, bool last, const std::vector<int>& rows, const std::string& what) {
  Window window = ChooseWindow(screen, height, last);
  ASSERT_EQ(window.rows, height) << what;
  for (int row = 1; row < window.rows; ++row) ASSERT_LT(window.shows[row - 1], window.shows[row]) << what;
  for (int row : rows) {
    EXPECT_GE(window.TerminalRow(row), 0) << what << " at " << height << " rows: row " << row + 1 << " left out ("
                                          << RowText(screen, row) << ")";
  }
}

std::vector<int> Rows(std::vector<int> rows, const std::vector<int>& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

const std::string kIntroduction = "\r\r\r";

// Every menu screen with its answer typed, on terminals of 24 and 23 rows:
// header, rows, prompt, note and answer all stay.
TEST(Window, EveryMenuIsShownWholeWithItsAnswer) {
  struct Menu {
    const char* name;
    std::string typed;
  };
  const Menu menus[] = {
      {"main menu", kIntroduction + "99"},
      {"Wistlore", kIntroduction + "1\r13"},
      {"Deep Thoughts", kIntroduction + "2\r22"},
      {"Deep Thoughts pages", kIntroduction + "2\r1\r18"},
      {"Insights pages", kIntroduction + "2\r2\r7"},
      {"poetry", kIntroduction + "3\r3"},
      {"love poems", kIntroduction + "3\r1\r19"},
      {"other poems", kIntroduction + "3\r2\r11"},
      {"quotes", kIntroduction + "4\r100"},
  };
  for (const Menu& menu : menus) {
    Screen screen = RunTo(menu.typed).at_wait;
    ASSERT_GE(RowWith(screen, "What is your choice?"), 0) << menu.name;
    for (int height : {24, 23}) ExpectShown(screen, height, false, TextRows(screen), menu.name);
  }
}

// At each wait of a paged view the page's 23 lines are in sight; at 23 rows
// a line typed at the wait may take the place of the page's first line.
TEST(Window, APagedWaitShowsItsWholePage) {
  const std::string poem = kIntroduction + "3\r1\r2\r";
  Screen first = RunTo(poem).at_wait;
  ASSERT_EQ(RowWith(first, "Line 1 of"), 0);
  for (int height : {24, 23}) ExpectShown(first, height, false, Range(0, 22), "first page");

  Screen second = RunTo(poem + "\r").at_wait;
  ASSERT_EQ(RowWith(second, "Line 24 of"), 1);
  for (int height : {24, 23}) ExpectShown(second, height, false, Range(1, 23), "second page");

  Screen typed = RunTo(poem + "abc").at_wait;
  ExpectShown(typed, 24, false, Range(0, 23), "first page, typed at");
  ExpectShown(typed, 23, false, Range(1, 23), "first page, typed at");
}

// At an introduction footer the letter's first line and the footer are in
// sight, and so is what the reader types below the footer.
TEST(Window, AnIntroductionFooterKeepsTheFirstLineAndTheFooter) {
  for (int screen_number = 0; screen_number < 3; ++screen_number) {
    const std::string before = std::string(static_cast<size_t>(screen_number), '\r');
    Screen screen = RunTo(before).at_wait;
    const int footer = RowWith(screen, "---- Press Enter ----");
    ASSERT_GE(footer, 0);
    Screen typed = RunTo(before + "abc").at_wait;
    for (int height : {24, 23}) {
      const std::string what = "introduction screen " + std::to_string(screen_number + 1);
      ExpectShown(screen, height, false, {0, footer}, what);
      ExpectShown(typed, height, false, {0, footer, footer + 1}, what + ", typed at");
    }
  }
}

// The last screen keeps the cursor's row, where the shell goes on, and the
// last lines the letter wrote: a report on the bottom row, "^C", the 99.
TEST(Window, TheLastScreenShowsTheLastLineAndTheReport) {
  MemoryDrive failing = LongItems();
  std::string story;
  for (int line = 1; line <= 40; ++line) story += "Story line " + std::to_string(line) + "\r\n";
  failing.FailRead("newspapr.dat", story, story.size() - 10, kGeneralFailure);
  struct End {
    const char* name;
    std::string typed;
    MemoryDrive drive;
    const char* last_line;
  };
  const End ends[] = {
      {"a read error below a scrolled story", kIntroduction + "1\r1\r", failing, "Runtime error 162"},
      {"Ctrl-C at a page", kIntroduction + "3\r1\r2\r", LongItems(), "^C"},
      {"99", kIntroduction + "99\r", LongItems(), "What is your choice? 99"},
  };
  for (const End& end : ends) {
    Screen screen = RunTo(end.typed, end.drive).last;
    const int last = RowWith(screen, end.last_line);
    ASSERT_GE(last, 1) << end.name;
    for (int height : {24, 23}) {
      ExpectShown(screen, height, true, {last - 1, last, screen.CursorRow()}, end.name);
    }
  }
}

// How the rule chooses, on screens made for it.
TEST(Window, EmptyRowsGoFirstTheLongestRunFirstThenTheFarthest) {
  struct Case {
    const char* name;
    std::vector<int> text_rows;
    int cursor_row;
    int height;
    std::vector<int> left_out;
  };
  const Case cases[] = {
      // One empty row between paragraphs outlasts a gap of three, which goes
      // from its end nearest the cursor.
      {"a tall gap shrinks first", Rows({0, 1, 3, 4}, Range(8, 24)), 24, 24, {7}},
      {"before the gap between paragraphs", Rows({0, 1, 3, 4}, Range(8, 24)), 24, 22, {5, 6, 7}},
      {"then the runs even out", Rows({0, 1, 3, 4}, Range(8, 24)), 24, 21, {2, 5, 6, 7}},
      // The empty row under the cursor stays while there are others.
      {"the cursor's empty row stays", Range(0, 22), 23, 24, {24}},
      {"until there are none", Range(0, 22), 23, 23, {23, 24}},
      // With every row written, the rows farthest from the cursor go.
      {"text farthest from the cursor", Range(0, 24), 24, 23, {0, 1}},
      {"the cursor's row holds text", Range(0, 24), 0, 23, {23, 24}},
      {"all 25 fit", {0, 24}, 24, 25, {}},
  };
  for (const Case& c : cases) {
    Screen screen;
    for (int row : c.text_rows) screen.Set(row, 0, Cell{'x', 0x07});
    screen.MoveCursor(c.cursor_row, 0);
    Window window = ChooseWindow(screen, c.height, false);
    std::vector<int> left_out;
    for (int row = 0; row < Screen::kRows; ++row) {
      if (window.TerminalRow(row) < 0) left_out.push_back(row);
    }
    EXPECT_EQ(left_out, c.left_out) << c.name;
  }
}

}  // namespace
}  // namespace letter
