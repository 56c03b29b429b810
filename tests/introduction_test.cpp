#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/colors.hpp"
#include "reader/program.hpp"
#include "support/memory_drive.hpp"
#include "support/run_letter.hpp"

namespace letter {
namespace {

using testing::MemoryDrive;
using testing::RecordingDisplay;
using testing::ScriptedKeyboard;

struct Outcome {
  Ending ending;
  // The screen at every wait. The last one is what the reader saw when the
  // script ran out, before "^C" and its line end (which scrolls when the wait
  // is on the bottom row) changed it.
  std::vector<Screen> waits;
};

Outcome RunFromTheStart(std::string_view typed) {
  ScriptedKeyboard keys(typed);
  RecordingDisplay display(RecordingDisplay::Keep::kEveryWait);
  MemoryDrive drive;
  const Ending ending = testing::RunLetter(keys, display, drive).ending;
  return {ending, display.every_wait()};
}

constexpr std::string_view kFooter = "---- Press Enter ----";
constexpr uint8_t kFooterColour = Blink | LightGreen;

struct Paragraph {
  int first_row;  // 1-based
  int indent;
  std::vector<int> lengths;
};

struct Layout {
  std::vector<Paragraph> paragraphs;
  int footer_row;
  bool signed_off;
};

// What the reader sees of each screen: where the paragraphs stand, how they
// are indented, how long each line is, and where the footer blinks.
const Layout kScreens[] = {
    {{{1, 3, {63, 64, 67, 38}}, {7, 0, {64, 66, 67, 67, 65, 21}}}, 22, false},
    {{{1, 5, {67, 64, 65, 62, 65, 54}}, {8, 5, {65, 65, 65, 67, 68, 66, 65, 66, 65, 67, 64, 67, 68, 31}}},
     24,
     false},
    {{{1, 0, {60, 65, 63, 63, 67, 67, 67, 54}}, {10, 2, {64, 65, 67, 64, 65, 63, 35}}, {18, 3, {66, 66, 33}}},
     24,
     true},
};

constexpr int kSignatureRow = 22;

int LeadingBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? static_cast<int>(text.size()) : static_cast<int>(first);
}

// Checks one screen of the letter as it stood at its footer, with `typed`
// echoed on the row below the footer. `scrolls` is how often the screen had
// scrolled before this one began.
void ExpectScreen(const Screen& screen, const Layout& layout, std::string_view typed, uint64_t scrolls) {
  const int echo_row = layout.footer_row + 1;
  std::vector<bool> accounted(Screen::kRows + 1, false);

  for (const Paragraph& paragraph : layout.paragraphs) {
    for (size_t i = 0; i < paragraph.lengths.size(); ++i) {
      const int row = paragraph.first_row + static_cast<int>(i);
      const std::string text = RowText(screen, row - 1);
      SCOPED_TRACE("row " + std::to_string(row) + ": " + text);
      accounted[row] = true;
      EXPECT_EQ(static_cast<int>(text.size()), paragraph.lengths[i]);
      EXPECT_EQ(LeadingBlanks(text), i == 0 ? paragraph.indent : 0);
      for (int column = 0; column < paragraph.lengths[i]; ++column) {
        EXPECT_EQ(screen.At(row - 1, column).attribute, White) << "column " << column + 1;
      }
    }
  }

  if (layout.signed_off) {
    accounted[kSignatureRow] = true;
    EXPECT_EQ(RowText(screen, kSignatureRow - 1), std::string(46, ' ') + "Bren");
    for (int column = 47; column <= 50; ++column) {
      EXPECT_EQ(screen.At(kSignatureRow - 1, column - 1).attribute, LightCyan) << "column " << column;
    }
  }

  accounted[layout.footer_row] = true;
  EXPECT_EQ(RowText(screen, layout.footer_row - 1), kFooter);
  for (size_t i = 0; i < kFooter.size(); ++i) {
    EXPECT_EQ(screen.At(layout.footer_row - 1, static_cast<int>(i)).attribute, kFooterColour) << "column " << i + 1;
  }

  accounted[echo_row] = true;
  EXPECT_EQ(RowText(screen, echo_row - 1), typed);
  for (size_t i = 0; i < typed.size(); ++i) {
    EXPECT_EQ(screen.At(echo_row - 1, static_cast<int>(i)).attribute, White) << "echo column " << i + 1;
  }
  EXPECT_EQ(screen.CursorRow(), echo_row - 1);
  EXPECT_EQ(screen.CursorColumn(), static_cast<int>(typed.size()));

  // Whatever else stands on the screen would be left over from an earlier
  // screen or from text written where it does not belong.
  for (int row = 1; row <= Screen::kRows; ++row) {
    if (!accounted[row]) {
      EXPECT_EQ(RowText(screen, row - 1), "") << "row " << row;
    }
  }
  EXPECT_EQ(screen.Scrolls(), scrolls);
}

TEST(Introduction, EachScreenStandsWhereTheReaderReadsIt) {
  // What the reader types before Enter at each footer; none of it may reach
  // the next screen.
  const std::string_view typed[] = {"99 skip", "4", "hello there"};
  for (size_t screen = 0; screen < std::size(kScreens); ++screen) {
    SCOPED_TRACE("screen " + std::to_string(screen + 1));
    std::string keys;
    uint64_t scrolls = 0;
    for (size_t earlier = 0; earlier < screen; ++earlier) {
      keys += std::string(typed[earlier]) + "\r";
      // Enter on the bottom row scrolls once before the footer clears.
      if (kScreens[earlier].footer_row + 1 == Screen::kRows) ++scrolls;
    }
    keys += typed[screen];

    Outcome run = RunFromTheStart(keys);
    EXPECT_EQ(run.ending.exit_code, 255);  // the script ran out at this footer
    ASSERT_FALSE(run.waits.empty());
    ExpectScreen(run.waits.back(), kScreens[screen], typed[screen], scrolls);
  }
}

TEST(Introduction, OnlyTheThirdEnterLeadsToTheMainMenu) {
  // Lines that the main menu would take as choices, one at each footer, then
  // the 99 that really ends the letter.
  const std::string keys = "99\r1\r4\r99\r";
  Outcome run = RunFromTheStart(keys);
  EXPECT_EQ(run.ending.exit_code, 0);

  // One wait before every key; the keys up to the third Enter are read at
  // the footers.
  ASSERT_EQ(run.waits.size(), keys.size());
  const size_t third_enter = keys.find("\r", keys.find("\r", keys.find("\r") + 1) + 1);
  for (size_t i = 0; i < run.waits.size(); ++i) {
    const bool menu = RowText(run.waits[i], 0).find("MAIN MENU") != std::string::npos;
    EXPECT_EQ(menu, i > third_enter) << "wait " << i + 1;
  }
}

}  // namespace
}  // namespace letter
