#include <gtest/gtest.h>

#include <string>

#include "console/colors.hpp"
#include "reader/letter.hpp"
#include "support/display.hpp"
#include "support/keyboard.hpp"
#include "support/memory_drive.hpp"

namespace letter {
namespace {

using testing::MemoryDrive;
using testing::RecordingDisplay;
using testing::ScriptedKeyboard;

// A file shown on a fresh screen, as the sections show one: what the screen
// holds afterwards and at the last wait, how often the viewer waited and what
// Ch holds.
struct View {
  Screen screen;
  Screen at_last_wait;
  int waits = 0;
  uint8_t ch = 0;
};

enum class How { kPlain, kPaged };

View Show(const std::string& content, How how) {
  MemoryDrive drive;
  drive.Add("T.DAT", content);
  ScriptedKeyboard keys(std::string(50, '\r'));
  RecordingDisplay display;
  Console console(keys, display);
  Letter letter(console, drive);
  letter.globals().Ch = '?';
  letter.OpenDataFile("a:\\T.DAT");
  how == How::kPlain ? letter.ShowPlain() : letter.ShowPaged();
  return {console.screen(), display.last_wait(), display.waits(), letter.globals().Ch};
}

std::string Lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

struct ViewCase {
  const char* name;
  std::string content;
  How how;
  int waits;
  int cursor_row;  // from 0, at the end
  // Rows from 0 as they must read: at the last wait of a paged view, at the
  // end of a plain one.
  std::vector<std::pair<int, std::string>> rows;
};

void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.name; }

class Viewers : public ::testing::TestWithParam<ViewCase> {};

TEST_P(Viewers, CopyTheFileToTheScreen) {
  const ViewCase& c = GetParam();
  View view = Show(c.content, c.how);
  EXPECT_EQ(view.waits, c.waits);
  EXPECT_EQ(view.screen.CursorRow(), c.cursor_row);
  EXPECT_EQ(view.screen.CursorColumn(), 0);
  const Screen& screen = c.how == How::kPaged && c.waits > 0 ? view.at_last_wait : view.screen;
  for (const auto& [row, text] : c.rows) EXPECT_EQ(RowText(screen, row), text) << "row " << row + 1;
}

const std::string k80(80, 'w');

INSTANTIATE_TEST_SUITE_P(
    Files, Viewers,
    ::testing::Values(
        ViewCase{"EmptyPlain", "", How::kPlain, 0, 0, {{0, ""}}},
        ViewCase{"EmptyPaged", "", How::kPaged, 0, 0, {{0, ""}}},
        ViewCase{"OnlyCtrlZPaged", "\x1a", How::kPaged, 0, 0, {}},
        ViewCase{"OneEmptyLinePlain", "\r\n", How::kPlain, 0, 1, {}},
        ViewCase{"OneEmptyLinePaged", "\r\n", How::kPaged, 1, 24, {}},  // 23 empty lines, the Enter's row
        ViewCase{"NoFinalLineEnd", "one\r\ntwo", How::kPlain, 0, 2, {{0, "one"}, {1, "two"}}},
        ViewCase{"FinalLineEndAddsNothing", "one\r\ntwo\r\n", How::kPlain, 0, 2, {{1, "two"}, {2, ""}}},
        ViewCase{"TextAfterCtrlZ", "shown\r\n\x1ahidden\r\nmore\r\n", How::kPlain, 0, 1, {{0, "shown"}, {1, ""}}},
        ViewCase{"LineFeedsAlone", "ab\ncd\nef", How::kPlain, 0, 3, {{0, "ab"}, {1, "  cd"}, {2, "    ef"}}},
        // One line on rows 1 to 3, then 22 empty lines: one scroll before the wait.
        ViewCase{"LineFeedsAlonePageAsOne", "ab\ncd\nef", How::kPaged, 1, 24, {{0, "  cd"}, {1, "    ef"}}},
        ViewCase{"EightyColumnsLeaveAnEmptyRow", k80 + "\r\nnext\r\n", How::kPlain, 0, 3,
                 {{0, k80}, {1, ""}, {2, "next"}}},
        ViewCase{"TwentyThreeLinesOnePage", Lines(1, 23), How::kPaged, 1, 24,
                 {{0, "line 1"}, {22, "line 23"}, {23, ""}}},
        // The second page is written on row 25 and scrolls up: its one line
        // and 22 empty ones stand on rows 2 to 24 when the wait begins, row 1
        // shows the first wait's (empty) answer.
        ViewCase{"TwentyFourLinesTwoPages", Lines(1, 24), How::kPaged, 2, 24,
                 {{0, ""}, {1, "line 24"}, {2, ""}, {23, ""}}},
        ViewCase{"PlainScrollsAndKeepsTheLastLines", Lines(1, 40), How::kPlain, 0, 24,
                 {{0, "line 17"}, {23, "line 40"}, {24, ""}}},
        ViewCase{"ControlBytesAreGlyphs", "\x1b[2J\x07\x01\x7f" "\x9b" "31m\r\n", How::kPlain, 0, 1,
                 {{0, "←[2J☺⌂¢31m"}}}),
    [](const auto& test) { return test.param.name; });

TEST(Viewers, ChHoldsTheLastCharacterCopiedAndTheColourIsTheCallers) {
  EXPECT_EQ(Show("ab\r\ncd\r\n", How::kPlain).ch, 'd');
  EXPECT_EQ(Show("ab\r\ncd", How::kPaged).ch, 'd');
  EXPECT_EQ(Show("", How::kPlain).ch, '?');  // nothing copied, nothing changed
  EXPECT_EQ(Show("\r\n\r\n", How::kPlain).ch, '?');
  View view = Show("x\r\n", How::kPlain);
  EXPECT_EQ(view.screen.At(0, 0).attribute, LightGray);
}

TEST(Viewers, AReadThatFailsLeavesWhatWasShown) {
  MemoryDrive drive;
  drive.FailRead("T.DAT", Lines(1, 3), 14, 162);
  ScriptedKeyboard keys;
  RecordingDisplay display;
  Console console(keys, display);
  Letter letter(console, drive);
  letter.OpenDataFile("a:\\T.DAT");
  try {
    letter.ShowPlain();
    FAIL();
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 162);
  }
  EXPECT_EQ(RowText(console.screen(), 0), "line 1");
  EXPECT_EQ(RowText(console.screen(), 1), "line 2");
}

// --- The footer -----------------------------------------------------------

TEST(Footer, WritesEmptyLinesFromPauseLineUpToFooterLines) {
  const struct {
    int16_t pause_line, footer_lines;
    int empty_lines;
  } cases[] = {{0, 8, 9}, {0, 5, 6}, {0, 1, 2}, {0, 0, 1}, {25, 5, 0}, {25, 25, 1}, {5, 4, 0}, {-2, 0, 3},
               {-32768, -32767, 2}};
  for (auto c : cases) {
    MemoryDrive drive;
    ScriptedKeyboard keys("typed");  // and then no Enter: stop at the wait
    RecordingDisplay display;
    Console console(keys, display);
    Letter letter(console, drive);
    letter.globals().PauseLine = c.pause_line;
    letter.globals().FooterLines = c.footer_lines;
    console.WriteText("story");
    console.WriteLine();
    EXPECT_THROW(letter.PressEnter(), BreakStop);
    const int footer_row = 1 + c.empty_lines;
    EXPECT_EQ(RowText(console.screen(), footer_row), "---- Press Enter ----")
        << c.pause_line << " to " << c.footer_lines;
    EXPECT_EQ(console.screen().At(footer_row, 0).attribute, Blink | LightGreen);
    EXPECT_EQ(RowText(console.screen(), footer_row + 1), "typed^C");
    EXPECT_EQ(console.screen().At(footer_row + 1, 0).attribute, White);
  }
}

TEST(Footer, DiscardsWhatWasTypedAndClearsTheScreen) {
  MemoryDrive drive;
  ScriptedKeyboard keys("12 abc\r");
  RecordingDisplay display;
  Console console(keys, display);
  Letter letter(console, drive);
  console.WriteText("story");
  letter.PressEnter();
  for (int row = 0; row < Screen::kRows; ++row) EXPECT_EQ(RowText(console.screen(), row), "");
  EXPECT_EQ(console.screen().CursorRow(), 0);
  EXPECT_EQ(console.screen().TextAttribute(), White);
  EXPECT_TRUE(keys.Exhausted());
}

}  // namespace
}  // namespace letter
