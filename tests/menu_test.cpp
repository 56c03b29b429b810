// The menus against what they must show, kept in tests/golden: every menu
// screen cell by cell (text and colour), with the cursor and the typing colour
// at its read, and the list of items with their files and viewers. The files
// are written from what the reader must see, never from the menu tables, so a
// wrong width, colour, title, file name or viewer fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "console/colors.hpp"
#include "reader/catalogue.hpp"
#include "support/memory_drive.hpp"
#include "support/run_letter.hpp"

namespace letter {
namespace {

using testing::MemoryDrive;

// A golden file without its comment lines.
std::string Golden(const std::string& name) {
  std::ifstream in(std::string(LETTER_GOLDEN_DIR) + "/" + name);
  EXPECT_TRUE(in.is_open()) << name;
  std::string kept, line;
  while (std::getline(in, line)) {
    if (!line.starts_with("#")) kept += line + "\n";
  }
  return kept;
}

// A colour as the golden screens write it; "?" for one no menu uses, and for
// a glyph that blinks or stands on anything but black.
char ColourLetter(uint8_t attribute) {
  switch (attribute) {
    case LightRed: return 'R';
    case LightBlue: return 'B';
    case LightGreen: return 'G';
    case Yellow: return 'Y';
    case White: return 'W';
    default: return '?';
  }
}

std::string TrimEnd(std::string text, char blank) {
  text.erase(text.find_last_not_of(blank) + 1);
  return text;
}

// The screen in the golden form: the cursor and the colour typing would take,
// then each row's text and under it the colour of each cell, "." for a blank.
// A blank that stands on anything but black shows as "?" too.
std::string Picture(const Screen& screen) {
  std::ostringstream out;
  out << "cursor " << screen.CursorRow() + 1 << " " << screen.CursorColumn() + 1 << " "
      << ColourLetter(screen.TextAttribute()) << "\n";
  for (int row = 0; row < Screen::kRows; ++row) {
    std::string text, colours;
    for (int column = 0; column < Screen::kColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      const bool printable = cell.glyph >= 32 && cell.glyph < 127;
      text += printable ? static_cast<char>(cell.glyph) : '?';
      if (cell.glyph == ' ') {
        colours += (cell.attribute & 0xF0) == 0 ? '.' : '?';
      } else {
        colours += ColourLetter(cell.attribute);
      }
    }
    char number[8];
    std::snprintf(number, sizeof number, "%02d |", row + 1);
    out << number << TrimEnd(text, ' ') << "\n   |" << TrimEnd(colours, '.') << "\n";
  }
  return out.str();
}

struct MenuScreen {
  const char* name;  // of its golden file, without ".screen"
  std::string keys;  // from the main menu to this menu's read
};

void PrintTo(const MenuScreen& c, std::ostream* out) { *out << c.name; }

class GoldenMenus : public ::testing::TestWithParam<MenuScreen> {};

TEST_P(GoldenMenus, StandCellByCellAsTheyMust) {
  // The script runs out at the menu's read.
  MemoryDrive drive;
  const testing::LetterRun run = testing::RunLetter(std::string(testing::kPastIntroduction) + GetParam().keys, drive);
  EXPECT_EQ(Picture(run.at_last_wait), Golden(std::string(GetParam().name) + ".screen"));
}

INSTANTIATE_TEST_SUITE_P(All, GoldenMenus,
                         ::testing::Values(MenuScreen{"main", ""}, MenuScreen{"wistlore", "1\r"},
                                           MenuScreen{"deep_thoughts", "2\r"},
                                           MenuScreen{"deep_thoughts_pages", "2\r1\r"},
                                           MenuScreen{"insights_pages", "2\r2\r"}, MenuScreen{"poetry", "3\r"},
                                           MenuScreen{"love_poems", "3\r1\r"},
                                           MenuScreen{"other_poems", "3\r2\r"}, MenuScreen{"quotes", "4\r"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(GoldenCatalogue, EveryItemOpensItsFileWithItsViewer) {
  std::ostringstream listed;
  for (const CatalogueItem& item : AllItems()) {
    const MenuRow& row = *item.row;
    listed << item.menu << " | " << row.choice << " | " << row.title << " | " << row.data_file << " | "
           << (row.viewer == Viewer::kPaged ? "paged" : "plain") << "\n";
  }
  EXPECT_EQ(listed.str(), Golden("catalogue.txt"));
}

}  // namespace
}  // namespace letter
