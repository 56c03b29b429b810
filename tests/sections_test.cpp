#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "console/colors.hpp"
#include "console/cp437.hpp"
#include "reader/catalogue.hpp"
#include "reader/letter.hpp"
#include "support/display.hpp"
#include "support/keyboard.hpp"
#include "support/memory_drive.hpp"
#include "support/run_letter.hpp"

namespace letter {
namespace {

using testing::MemoryDrive;

// Every data file the menus name.
std::vector<std::string> AllDataFiles() {
  std::vector<std::string> names;
  for (const CatalogueItem& item : AllItems()) names.emplace_back(item.file_name);
  return names;
}

MenuTable const* ListOf(const MenuTable& menu, int16_t choice) { return menu.Find(choice)->list; }

// The whole letter from the main menu on, and what the drive saw.
struct Tour : testing::LetterRun {
  std::vector<std::string> opened;
  int most_files_open;
};

Tour Take(const std::string& typed, MemoryDrive drive) {
  const testing::LetterRun run = testing::RunLetter(std::string(testing::kPastIntroduction) + typed, drive);
  return {run, drive.opened(), drive.most_open()};
}

MemoryDrive FixtureDisk() {
  MemoryDrive drive;
  for (const std::string& name : AllDataFiles()) drive.Add(name, name + "\r\n");
  return drive;
}

Tour Take(const std::string& typed) { return Take(typed, FixtureDisk()); }

TEST(Sections, TheMenusNameSeventyFiveFilesAllDifferent) {
  std::vector<std::string> names = AllDataFiles();
  EXPECT_EQ(names.size(), 75u);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 75u);
}

// --- Menu screens ------------------------------------------------------------
//
// The golden screens (menu_test.cpp) judge every menu of the letter as it
// first stands. These judge what they cannot: the field rules of ShowMenu on
// tables the letter does not have, and the menus when they come back.

// A screen of a table made for the test, read back row by row: the text, and
// under it a letter per cell for its colour ("." a blank in the screen's
// colour, "n" the number colour, "t" White, "y" Yellow, "r" LightRed).
struct ShownMenu {
  std::vector<std::string> rows;
  int cursor_row, cursor_column;
  uint8_t attribute;
  int16_t choice;
};

ShownMenu Show(const MenuTable& table, uint8_t number_color) {
  testing::ScriptedKeyboard keys("  -7 tail\r");
  testing::RecordingDisplay display(testing::RecordingDisplay::Keep::kEveryWait);
  Console console(keys, display);
  const int16_t choice = ShowMenu(console, table);
  const Screen& screen = display.every_wait().front();  // before the first key
  ShownMenu shown{{}, screen.CursorRow(), screen.CursorColumn(), screen.TextAttribute(), choice};
  for (int row = 0; row < 12; ++row) {
    std::string colours;
    for (int column = 0; column < Screen::kColumns; ++column) {
      const uint8_t attribute = screen.At(row, column).attribute;
      colours += attribute == number_color ? 'n'
                 : attribute == White      ? 't'
                 : attribute == Yellow     ? 'y'
                 : attribute == LightRed   ? 'r'
                                           : '.';
    }
    colours.erase(colours.find_last_not_of('.') + 1);
    shown.rows.push_back(RowText(screen, row));
    shown.rows.push_back(colours);
  }
  while (!shown.rows.empty() && shown.rows.back().empty()) shown.rows.pop_back();
  return shown;
}

TEST(ShowMenu, DrawsAnyTableByTheRulesOfItsFields) {
  // A label and a title each right-aligned in their fields, the padding in
  // their colours; a text longer than its field, and a field of 0, written
  // whole where the one before ends.
  static constexpr MenuRow kRows[] = {
      {.choice = 1, .label = "1:", .label_width = 4, .title = "Fits", .title_width = 6},
      {.choice = 22, .label = "22)", .label_width = 2, .title = "Longer than its field", .title_width = 3},
      {.choice = 3, .label = "3:", .label_width = 0, .title = "Bare", .title_width = 0, .title_color = Yellow},
  };
  const MenuTable with_note = {.header = "-- TEST --", .header_gap = 0, .number_color = LightCyan, .rows = kRows,
                               .note = "A note", .answer = &Globals::MenuChoice};
  const ShownMenu noted = Show(with_note, LightCyan);
  const std::vector<std::string> noted_rows = {
      "-- TEST --",  "rrrrrrrrrr",
      "  1:  Fits",  "nnnntttttt",
      "22)Longer than its field", "nnnttttttttttttttttttttt",
      "3:Bare",      "nnyyyy",
      "",            "",
      "",            "",
      "What is your choice?", "nnnnnnnnnnnnnnnnnnnnn",
      "",            "",
      "A note",      "yyyyyy",
  };
  EXPECT_EQ(noted.rows, noted_rows);
  // The answer is typed below the note, in its colour.
  EXPECT_EQ(noted.cursor_row, 9);
  EXPECT_EQ(noted.cursor_column, 0);
  EXPECT_EQ(noted.attribute, Yellow);
  EXPECT_EQ(noted.choice, -7);

  // Without a note the answer follows the prompt, in White, after the gap.
  const MenuTable plain = {.header = "HEADER", .header_gap = 2, .number_color = LightMagenta, .rows = kRows,
                           .note = {}, .answer = &Globals::MenuChoice};
  const ShownMenu bare = Show(plain, LightMagenta);
  const std::vector<std::string> bare_rows = {
      "HEADER", "rrrrrr", "", "", "", "",
      "  1:  Fits", "nnnntttttt",
      "22)Longer than its field", "nnnttttttttttttttttttttt",
      "3:Bare", "nnyyyy", "", "", "", "",
      "What is your choice?", "nnnnnnnnnnnnnnnnnnnnn",
  };
  EXPECT_EQ(bare.rows, bare_rows);
  EXPECT_EQ(bare.cursor_row, 8);
  EXPECT_EQ(bare.cursor_column, 21);
  EXPECT_EQ(bare.attribute, White);
}

// Every menu stands the same when it comes back as when it first stood:
// after a view, a footer, a paged poem, a page of quotes and a number that
// names nothing. What one screen leaves (a colour, a row, the cursor, the
// footer's blank lines) must not show on the next. A blank shows only its
// background: the foreground of the colour it was cleared in is not seen.
TEST(MenuScreens, StandTheSameWhenComeBackTo) {
  const struct {
    const char* what;
    std::string first, again;
  } cases[] = {
      {"main menu after a story and its footer", "", "1\r1\r\r"},
      {"main menu after a number that names nothing", "", "5\r"},
      {"main menu after a paged poem and the poetry menu", "", "3\r1\r2\r\r\r3\r"},
      {"main menu after the quotes", "", "4\r1\r\r100\r"},
      {"Wistlore after a story", "1\r", "1\r1\r\r1\r"},
      {"Deep Thoughts after a page", "2\r", "2\r1\r1\r\r"},
      {"Deep Thoughts pages after a page", "2\r1\r", "2\r1\r1\r\r1\r"},
      {"Insights pages after an Insights page", "2\r2\r", "2\r2\r1\r\r2\r"},
      {"poetry menu after a paged poem", "3\r", "3\r1\r2\r\r\r"},
      {"love poems after a paged poem", "3\r1\r", "3\r1\r2\r\r\r1\r"},
      {"other poems after a love poem", "3\r2\r", "3\r1\r1\r\r\r2\r"},
      {"quotes after a range in pages", "4\r", "4\r1\r\r"},
      {"quotes after a number that names nothing", "4\r", "4\r9\r"},
  };
  for (const auto& c : cases) {
    const Tour first = Take(c.first);
    const Tour again = Take(c.again);
    EXPECT_EQ(ScreenText(again.at_last_wait), ScreenText(first.at_last_wait)) << c.what;
    for (int row = 0; row < Screen::kRows; ++row) {
      for (int column = 0; column < Screen::kColumns; ++column) {
        const Cell shown = again.at_last_wait.At(row, column), before = first.at_last_wait.At(row, column);
        ASSERT_EQ(shown.glyph, before.glyph) << c.what << " at row " << row + 1 << ", column " << column + 1;
        const uint8_t seen = GlyphLooksBlank(shown.glyph) ? 0x70 : 0xFF;
        ASSERT_EQ(shown.attribute & seen, before.attribute & seen)
            << c.what << " at row " << row + 1 << ", column " << column + 1;
      }
    }
    EXPECT_EQ(again.at_last_wait.CursorRow(), first.at_last_wait.CursorRow()) << c.what;
    EXPECT_EQ(again.at_last_wait.CursorColumn(), first.at_last_wait.CursorColumn()) << c.what;
    EXPECT_EQ(again.at_last_wait.TextAttribute(), first.at_last_wait.TextAttribute()) << c.what;
  }
}

// --- Which file each choice opens, and what follows -----------------------
//
// A wait discards what is typed, a menu does not: "w" at every wait the item
// should have proves the waits exactly, since a "w" that reached a menu would
// end the letter with error 106, and a wait too many would swallow the keys
// that lead back to the main menu.

struct ItemWalk {
  const char* name;
  std::string to_list;  // from the main menu to the list's read
  const MenuTable* list;
  std::string after_plain;  // the waits after a whole view, then out of the section
  std::string after_paged;  // the same after a one-page paged view
  // The file each choice opens, from 1 on, as the reader's disk names them.
  std::vector<std::string> files;
};

void PrintTo(const ItemWalk& c, std::ostream* out) { *out << c.name; }

class Items : public ::testing::TestWithParam<ItemWalk> {};

TEST_P(Items, EachChoiceOpensItsFileWithItsViewerAndWaits) {
  const ItemWalk& c = GetParam();
  size_t items = 0;
  for (const MenuRow& row : c.list->rows) items += row.data_file.empty() ? 0 : 1;
  EXPECT_EQ(items, c.files.size());
  for (size_t i = 0; i < c.files.size(); ++i) {
    const std::string& name = c.files[i];
    const MenuRow* row = c.list->Find(static_cast<int16_t>(i + 1));
    ASSERT_NE(row, nullptr) << name;
    const std::string choose = c.to_list + std::to_string(i + 1) + "\r";
    Tour at_view = Take(choose);
    EXPECT_EQ(RowText(at_view.at_last_wait, 0), name) << "shown from the top left";
    Tour tour = Take(choose + (row->viewer == Viewer::kPaged ? c.after_paged : c.after_plain) + "99\r");
    EXPECT_EQ(tour.ending.exit_code, 0) << name;
    EXPECT_EQ(tour.opened, std::vector<std::string>{name});
    EXPECT_EQ(RowText(tour.screen, 10), "What is your choice? 99") << name;
    EXPECT_EQ(tour.globals.PauseLine, row->viewer == Viewer::kPaged ? 25 : 0) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Items,
    ::testing::Values(
        ItemWalk{"Stories", "1\r", &kWistloreMenu, "w\r", "-",
                 {"newspapr.dat", "pimmodar.dat", "hideseek.dat", "bikes.dat", "babysit.dat", "armwrest.dat",
                  "brownie.dat", "hairspry.dat", "rockclim.dat", "lovenote.dat", "earpain.dat", "pool.dat"}},
        ItemWalk{"DeepThoughts", "2\r1\r", ListOf(kDeepThoughtsMenu, 1), "w\r22\r", "-",
                 {"dt1.dat", "dt2.dat", "dt3.dat", "dt4.dat", "dt5.dat", "dt6.dat", "dt7.dat", "dt8.dat", "dt9.dat",
                  "dt10.dat", "dt11.dat", "dt12.dat", "dt13.dat", "dt14.dat", "dt15.dat", "dt16.dat", "dt17.dat",
                  "dt18.dat"}},
        ItemWalk{"Insights", "2\r2\r", ListOf(kDeepThoughtsMenu, 2), "w\r22\r", "-",
                 {"in1.dat", "in2.dat", "in3.dat", "in4.dat", "in5.dat", "in6.dat", "in7.dat"}},
        ItemWalk{"LovePoems", "3\r1\r", ListOf(kPoetryMenu, 1), "w\r3\r", "w\rw\r3\r",
                 {"intro.dat", "just.dat", "howcani.dat", "dreams.dat", "teardrop.dat", "honor.dat", "towhom.dat",
                  "flawless.dat", "you.dat", "heart.dat", "ithought.dat", "forbfrut.dat", "crazy.dat",
                  "forblove.dat", "wind.dat", "manmoon.dat", "songloss.dat", "drowned.dat", "tears.dat"}},
        ItemWalk{"OtherPoems", "3\r2\r", ListOf(kPoetryMenu, 2), "w\r3\r", "w\rw\r3\r",
                 {"why.dat", "callwild.dat", "sheep.dat", "realyou.dat", "getorlem.dat", "praywarr.dat",
                  "myhero.dat", "momsday.dat", "treefort.dat", "babyday.dat", "death.dat"}},
        ItemWalk{"Quotes", "4\r", &kQuotesMenu, "-", "w\r100\r",
                 {"AC.dat", "DF.dat", "GI.dat", "KM.dat", "NP.dat", "QS.dat", "TV.dat", "WY.dat"}}),
    [](const auto& test) { return test.param.name; });

TEST(Items, TheChoicesTheReaderWouldTryOpenTheRightFiles) {
  const struct {
    std::string keys;
    std::string file;
  } cases[] = {{"1\r2\r", "pimmodar.dat"}, {"1\r7\r", "brownie.dat"},  {"1\r12\r", "pool.dat"},
               {"2\r1\r10\r", "dt10.dat"},  {"2\r2\r7\r", "in7.dat"},   {"3\r1\r4\r", "dreams.dat"},
               {"3\r1\r19\r", "tears.dat"}, {"3\r2\r11\r", "death.dat"}, {"4\r1\r", "AC.dat"},
               {"4\r8\r", "WY.dat"}};
  for (const auto& c : cases) EXPECT_EQ(Take(c.keys).opened, std::vector<std::string>{c.file}) << c.keys;
}

// --- Numbers that name nothing, and the exits -----------------------------

TEST(Sections, NumbersThatNameNothingLeadWhereTheirMenusSay) {
  const struct {
    const char* what;
    std::string keys;  // must end at the main menu with 99, having opened nothing
  } cases[] = {
      {"wistlore exit and strays", "1\r13\r1\r0\r1\r-1\r1\r14\r1\r99\r"},
      {"deep thoughts menu strays", "2\r0\r3\r21\r23\r99\r22\r"},
      {"deep thoughts page list strays wait once", "2\r1\r19\rw\r1\r0\rw\r2\r8\rw\r2\r22\rw\r22\r"},
      {"poetry menu strays", "3\r0\r4\r-5\r3\r"},
      {"poem list strays wait once", "3\r1\r0\rw\r1\r20\rw\r2\r12\rw\r2\r-1\rw\r3\r"},
      {"quotes strays", "4\r0\r9\r99\r-1\r100\r"},
      {"leaving twice at once", "4\r100\r4\r100\r3\r3\r3\r3\r2\r22\r2\r22\r"},
  };
  for (const auto& c : cases) {
    Tour tour = Take(c.keys + "99\r");
    EXPECT_EQ(tour.ending.exit_code, 0) << c.what;
    EXPECT_TRUE(tour.opened.empty()) << c.what;
    EXPECT_EQ(RowText(tour.screen, 0), std::string(kMainMenu.header)) << c.what;
  }
}

TEST(Sections, AStrayNumberAtAListWaitsOnAnEmptyScreen) {
  for (const char* keys : {"2\r1\r19\r", "2\r1\r22\r", "2\r2\r8\r", "3\r1\r20\r", "3\r2\r12\r"}) {
    Tour tour = Take(keys);
    for (int row = 0; row < Screen::kRows; ++row) EXPECT_EQ(RowText(tour.at_last_wait, row), "") << keys;
  }
}

TEST(Sections, EveryEntryDrawsItsMenuWhateverWasLeftBehind) {
  // 3 left in MenuChoice by the Wistlore menu, 100 by a stray, 22 by a page list
  const struct {
    std::string keys;
    std::string header;
  } cases[] = {{"1\r3\rw\r3\r", std::string(kPoetryMenu.header)},
               {"1\r100\r4\r", std::string(kQuotesMenu.header)},
               {"2\r1\r22\rw\r22\r2\r", std::string(kDeepThoughtsMenu.header)},
               {"4\r22\r100\r2\r", std::string(kDeepThoughtsMenu.header)},
               {"3\r3\r3\r", std::string(kPoetryMenu.header)}};
  for (const auto& c : cases) EXPECT_EQ(RowText(Take(c.keys).at_last_wait, 0), c.header) << c.keys;
}

// --- Files: one open at most, and leaving the quotes closes it ------------

TEST(Sections, OneDataFileIsOpenAtMostAndQuotesCloseItOnLeaving) {
  const std::string many = "1\r1\rw\r1\r2\rw\r3\r1\r1\rw\r2\r3\rw\rw\r3\r2\r1\r5\rw\r22\r";
  Tour shown = Take(many + "99\r");
  EXPECT_EQ(shown.opened.size(), 5u);
  EXPECT_EQ(shown.most_files_open, 1);
  EXPECT_TRUE(shown.file_open);  // left open by the last view

  Tour left = Take(many + "4\r100\r99\r");
  EXPECT_FALSE(left.file_open);
  EXPECT_EQ(left.ending.exit_code, 0);

  Tour again = Take("4\r2\rw\r100\r4\r100\r99\r");  // the second visit closes nothing
  EXPECT_EQ(again.ending.exit_code, 0);
  EXPECT_FALSE(again.file_open);
}

// --- The Wistlore footer, before and after a paged view -------------------

TEST(Sections, TheStoryFooterLosesItsEmptyLinesOnceAPagedViewHasRun) {
  Tour before = Take("1\r1\r");
  EXPECT_EQ(RowText(before.at_last_wait, 0), "newspapr.dat");
  for (int row = 1; row <= 6; ++row) EXPECT_EQ(RowText(before.at_last_wait, row), "") << row;
  EXPECT_EQ(RowText(before.at_last_wait, 7), "---- Press Enter ----");
  EXPECT_EQ(before.at_last_wait.At(7, 0).attribute, Blink | LightGreen);

  for (const char* paged : {"4\r1\rw\r100\r", "3\r1\r2\rw\rw\r3\r", "3\r2\r2\rw\rw\r3\r"}) {
    Tour after = Take(std::string(paged) + "1\r1\r");
    EXPECT_EQ(RowText(after.at_last_wait, 0), "newspapr.dat") << paged;
    EXPECT_EQ(RowText(after.at_last_wait, 1), "---- Press Enter ----") << paged;
  }
  // the first poem of a list is shown whole and leaves the footer as it was
  Tour plain = Take("3\r1\r1\rw\r3\r1\r1\r");
  EXPECT_EQ(RowText(plain.at_last_wait, 7), "---- Press Enter ----");
}

// --- Failures inside a section --------------------------------------------

TEST(Sections, AMissingFileEndsWithTheReportAloneOnTheClearedScreen) {
  for (const char* keys : {"1\r5\r", "2\r1\r3\r", "3\r2\r4\r", "4\r6\r"}) {
    MemoryDrive drive;  // an empty drive A
    Tour tour = Take(keys, drive);
    EXPECT_EQ(tour.ending.exit_code, 2) << keys;
    EXPECT_EQ(RowText(tour.screen, 0).substr(0, 21), "Runtime error 002 at ") << keys;
    for (int row = 1; row < Screen::kRows; ++row) EXPECT_EQ(RowText(tour.screen, row), "") << keys;
  }
}

TEST(Sections, AReadThatFailsLeavesTheReportBelowWhatWasShown) {
  MemoryDrive drive = FixtureDisk();
  drive.FailRead("dreams.dat", "first\r\nsecond\r\nthird\r\n", 15, 162);
  Tour tour = Take("3\r1\r4\r", drive);
  EXPECT_EQ(tour.ending.exit_code, 162);
  EXPECT_EQ(RowText(tour.screen, 0), "first");
  EXPECT_EQ(RowText(tour.screen, 1), "second");
  EXPECT_EQ(RowText(tour.screen, 2).substr(0, 21), "Runtime error 162 at ");
}

}  // namespace
}  // namespace letter
