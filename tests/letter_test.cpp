/*
 * Runs the letter with scripted keys from the main menu on and checks how it ended and what the
 * screen then shows. RunFromMainMenu does the run, ExpectMainMenu checks the menu's fixed part,
 * and each test adds what its own keys must have changed below or beside the prompt. Rows and
 * columns given to ExpectText count from 1, while Screen::At, RowText and the cursor count from 0,
 * so RowText(screen, 10) is row 11, the prompt.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/colors.hpp"
#include "reader/program.hpp"
#include "support/memory_drive.hpp"
#include "support/run_letter.hpp"

namespace letter {
namespace {

using testing::MemoryDrive;

using testing::LetterRun;

// From the main menu on, on a drive A with no files.
LetterRun RunFromMainMenu(const std::string& typed) {
  MemoryDrive drive;
  // The prefix has to come first: without it the footers of the introduction would read `typed` as
  // their own lines.
  return testing::RunLetter(std::string(testing::kPastIntroduction) + typed, drive);
}

// The text from `column` (1-based) on `row` (1-based), `length` cells long,
// each of which must be in `colour`.
void ExpectText(const Screen& screen, int row, int column, std::string_view text, uint8_t colour) {
  // Cells after the text are not looked at, so a leftover to its right has to be caught by a
  // RowText check.
  for (size_t i = 0; i < text.size(); ++i) {
    const Cell& cell = screen.At(row - 1, column - 1 + static_cast<int>(i));
    EXPECT_EQ(cell.glyph, static_cast<uint8_t>(text[i])) << "row " << row << " column " << column + i;
    EXPECT_EQ(cell.attribute, colour) << "row " << row << " column " << column + i;
  }
}

void ExpectMainMenu(const Screen& screen) {
  ExpectText(screen, 1, 1, "-------------------------  MAIN MENU  -----------------------------", LightRed);
  const struct {
    int row;
    std::string_view label, title;
  } rows[] = {{4, "1:", "Wistlore"},
              {5, "2:", "Deep Thoughts"},
              {6, "3:", "Brennic's Poetry"},
              {7, "4:", "Quotes"},
              {8, "99:", "Quit"}};
  for (auto row : rows) {
    // Labels are right-aligned to end in column 15: "1:" starts in column 14 (16 - 2) and "99:" in
    // column 13 (16 - 3).
    ExpectText(screen, row.row, 16 - static_cast<int>(row.label.size()), row.label, LightBlue);
    ExpectText(screen, row.row, 18, row.title, White);
    EXPECT_EQ(RowText(screen, row.row - 1),
              std::string(15 - row.label.size(), ' ') + std::string(row.label) + "  " + std::string(row.title));
  }
  for (int empty : {2, 3, 9, 10}) EXPECT_EQ(RowText(screen, empty - 1), "") << "row " << empty;
  // Only the prompt itself, 21 cells long, because what follows from column 22 on is the echo and
  // differs between the tests.
  ExpectText(screen, 11, 1, "What is your choice? ", LightBlue);
}

TEST(MainMenu, IsDrawnCellByCellAndNinetyNineEnds) {
  LetterRun run = RunFromMainMenu("99\r");
  EXPECT_EQ(run.ending.exit_code, 0);
  EXPECT_EQ(run.ending.signal, 0);
  ExpectMainMenu(run.screen);
  ExpectText(run.screen, 11, 22, "99", White);
  EXPECT_EQ(RowText(run.screen, 11), "");
  EXPECT_EQ(run.screen.CursorRow(), 11);  // row 12, column 1
  EXPECT_EQ(run.screen.CursorColumn(), 0);
  EXPECT_EQ(run.screen.TextAttribute(), White);
  // The menu's screen was cleared in White, the colour set at start.
  EXPECT_EQ(run.screen.At(24, 79), (Cell{' ', White}));
}

TEST(MainMenu, AnyOtherNumberDrawsItAgainOnAClearedScreen) {
  for (const char* typed : {"0\r", "5\r", "-1\r", "100\r", "32767\r", "\r\r7\r"}) {
    LetterRun run = RunFromMainMenu(std::string(typed) + "99\r");
    EXPECT_EQ(run.ending.exit_code, 0) << typed;
    ExpectMainMenu(run.screen);
    // With "\r\r7\r" the 7 was echoed two rows below the prompt. The 99 beside the prompt shows
    // that the cursor went back with the new menu.
    EXPECT_EQ(RowText(run.screen, 10), "What is your choice? 99") << typed;
  }
}

TEST(MainMenu, ReadsTheAnswerAfterEmptyLines) {
  LetterRun run = RunFromMainMenu("\r\r99\r");
  EXPECT_EQ(run.ending.exit_code, 0);
  // the empty lines moved the echo down, under the prompt
  EXPECT_EQ(RowText(run.screen, 10), "What is your choice?");
  // Each empty line moves the cursor down one row, from 11 to 12 to 13, and index 12 is row 13.
  EXPECT_EQ(RowText(run.screen, 12), "99");
}

TEST(MainMenu, ATokenThatIsNoNumberEndsWithTheReportBelowTheMenu) {
  LetterRun run = RunFromMainMenu("abc\r");
  EXPECT_EQ(run.ending.exit_code, 106);
  ExpectMainMenu(run.screen);
  EXPECT_EQ(RowText(run.screen, 10), "What is your choice? abc");
  std::string report = RowText(run.screen, 11);
  EXPECT_EQ(report.substr(0, 20), "Runtime error 106 at");
  // The first 20 characters are fixed and 11 follow, the last a full stop. The place is checked by
  // its length here and by comparing two runs below.
  EXPECT_EQ(report.size(), 31u);
  EXPECT_EQ(report.back(), '.');
  EXPECT_EQ(run.screen.CursorRow(), 12);
  // the place names the menu's read, the same every time
  EXPECT_EQ(RowText(RunFromMainMenu("12abc\r").screen, 11), report);
}

TEST(MainMenu, CtrlBreakEndsWithCaretC) {
  LetterRun run = RunFromMainMenu("5\r12");  // the script ends: the scripted reader presses Ctrl-Break
  EXPECT_EQ(run.ending.exit_code, 255);
  // The 12 was never entered, so it still stands on the prompt's row with ^C right behind it.
  EXPECT_EQ(RowText(run.screen, 10), "What is your choice? 12^C");
  EXPECT_EQ(run.screen.CursorRow(), 11);
  EXPECT_EQ(run.screen.CursorColumn(), 0);
}

TEST(MainMenu, RunsAgainFromTheStartValues) {
  // The runs share one process, so a value left changed by one would show in the next.
  for (int i = 0; i < 3; ++i) {
    LetterRun run = RunFromMainMenu("99\r");
    EXPECT_EQ(run.ending.exit_code, 0);
    ExpectMainMenu(run.screen);
  }
}

}  // namespace
}  // namespace letter
