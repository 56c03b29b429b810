#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "console/colors.hpp"
#include "reader/catalogue.hpp"
#include "reader/letter.hpp"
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

// --- Every menu screen as the reader sees it at its prompt ----------------

struct MenuScreen {
  const char* name;
  std::string keys;  // from the main menu to this menu's read
  const MenuTable* table;
  int prompt_row;    // from 1
};

void PrintTo(const MenuScreen& c, std::ostream* out) { *out << c.name; }

class MenuScreens : public ::testing::TestWithParam<MenuScreen> {};

TEST_P(MenuScreens, StandAsTheirTablesSay) {
  const MenuScreen& c = GetParam();
  Tour tour = Take(c.keys);  // the script ends at this menu's read
  const Screen& screen = tour.at_last_wait;
  const MenuTable& table = *c.table;
  auto expect_text = [&](int row, int column, std::string_view text, uint8_t colour) {
    for (size_t i = 0; i < text.size(); ++i) {
      const Cell& cell = screen.At(row - 1, column - 1 + static_cast<int>(i));
      ASSERT_EQ(cell.glyph, static_cast<uint8_t>(text[i])) << "row " << row << " column " << column + i;
      ASSERT_EQ(cell.attribute, colour) << "row " << row << " column " << column + i;
    }
  };
  expect_text(1, 1, table.header, LightRed);
  for (int gap = 0; gap < table.header_gap; ++gap) EXPECT_EQ(RowText(screen, 1 + gap), "");
  int row = table.header_gap + 2;
  for (const MenuRow& item : table.rows) {
    int label_column = 1 + std::max(0, item.label_width - static_cast<int>(item.label.size()));
    expect_text(row, label_column, item.label, table.number_color);
    int label_end = label_column + static_cast<int>(item.label.size()) - 1;
    int title_column = label_end + 1 + std::max(0, item.title_width - static_cast<int>(item.title.size()));
    expect_text(row, title_column, item.title, item.title_color);
    EXPECT_LT(title_column + static_cast<int>(item.title.size()) - 1, 80);
    ++row;
  }
  EXPECT_EQ(row + 2, c.prompt_row);
  expect_text(c.prompt_row, 1, "What is your choice? ", table.number_color);
  if (!table.note.empty()) {
    expect_text(c.prompt_row + 2, 1, table.note, Yellow);
    EXPECT_EQ(screen.CursorRow(), c.prompt_row + 2);  // the answer goes below the note
    EXPECT_EQ(screen.CursorColumn(), 0);
    EXPECT_EQ(screen.TextAttribute(), Yellow);
  } else {
    EXPECT_EQ(screen.CursorRow(), c.prompt_row - 1);
    EXPECT_EQ(screen.CursorColumn(), 21);
    EXPECT_EQ(screen.TextAttribute(), White);
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, MenuScreens,
    ::testing::Values(MenuScreen{"Main", "", &kMainMenu, 11},
                      MenuScreen{"Wistlore", "1\r", &kWistloreMenu, 21},
                      MenuScreen{"DeepThoughts", "2\r", &kDeepThoughtsMenu, 9},
                      MenuScreen{"DeepThoughtsPages", "2\r1\r", ListOf(kDeepThoughtsMenu, 1), 24},
                      MenuScreen{"InsightsPages", "2\r2\r", ListOf(kDeepThoughtsMenu, 2), 13},
                      MenuScreen{"Poetry", "3\r", &kPoetryMenu, 11},
                      MenuScreen{"LovePoems", "3\r1\r", ListOf(kPoetryMenu, 1), 24},
                      MenuScreen{"OtherPoems", "3\r2\r", ListOf(kPoetryMenu, 2), 16},
                      MenuScreen{"Quotes", "4\r", &kQuotesMenu, 15}),
    [](const auto& test) { return test.param.name; });

// The columns the reader sees, as the menus are meant to line up.
TEST(MenuScreens, LineUpWhereTheyShould) {
  const struct {
    std::string keys;
    int row, column;
    std::string_view text;
    uint8_t colour;
  } spots[] = {
      {"", 4, 14, "1:", LightBlue},           {"", 8, 13, "99:", LightBlue},
      {"", 8, 18, "Quit", White},             {"1\r", 6, 14, "1:", LightBlue},
      {"1\r", 6, 18, "Paper Route", White},
      {"1\r", 18, 13, "13:", LightBlue},      {"1\r", 18, 18, "Exit", White},
      {"2\r", 4, 2, "1) Deep Thoughts - ", LightGreen},
      {"2\r", 4, 23, "By: Orvo Quelme", White},
      {"2\r", 5, 2, "2) Insights      - ", LightGreen},
      {"2\r", 5, 23, "By: Brennic Vemmo", White},
      {"2\r", 6, 1, "22)", LightGreen},      {"2\r", 6, 6, "Exit", White},
      {"2\r1\r", 21, 18, "Page 18", White},   {"2\r2\r", 10, 15, ":", LightBlue},
      {"3\r", 6, 18, "Love Poems", White},    {"3\r", 8, 18, "Exit", White},
      {"3\r", 13, 1, " **NOTE** All poems whose names are in yellow are non-rhyming ", Yellow},
      {"3\r1\r", 12, 18, "My Heart Lives", White},  // row 10 of the list is White,
      {"3\r1\r", 13, 18, "I Thought of You", Yellow},  // 11 to 13 are Yellow
      {"3\r1\r", 15, 18, "Crazy", Yellow},    {"3\r1\r", 16, 18, "Forbidden Love", White},
      {"3\r2\r", 4, 18, "The Call Of The Wild", Yellow},
      {"3\r2\r", 5, 18, "Sheep In Wolf's Clothing", White},
      {"4\r", 4, 1, "1) A - C  ", LightGreen}, {"4\r", 4, 11, "Abstinence - Crime", White},
      {"4\r", 11, 11, "War - Youth", White},  {"4\r", 12, 1, "100)", LightGreen},
      {"4\r", 12, 5, "  Exit", White},
  };
  for (const auto& spot : spots) {
    Tour tour = Take(spot.keys);
    for (size_t i = 0; i < spot.text.size(); ++i) {
      const Cell& cell = tour.at_last_wait.At(spot.row - 1, spot.column - 1 + static_cast<int>(i));
      EXPECT_EQ(cell.glyph, static_cast<uint8_t>(spot.text[i])) << spot.text << " at row " << spot.row;
      EXPECT_EQ(cell.attribute, spot.colour) << spot.text << " at row " << spot.row;
    }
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
};

void PrintTo(const ItemWalk& c, std::ostream* out) { *out << c.name; }

class Items : public ::testing::TestWithParam<ItemWalk> {};

TEST_P(Items, EachChoiceOpensItsFileWithItsViewerAndWaits) {
  const ItemWalk& c = GetParam();
  for (const MenuRow& row : c.list->rows) {
    if (row.data_file.empty()) continue;
    const std::string name(row.data_file.substr(3));
    const std::string choose = c.to_list + std::to_string(row.choice) + "\r";
    Tour at_view = Take(choose);
    EXPECT_EQ(RowText(at_view.at_last_wait, 0), name) << "shown from the top left";
    Tour tour = Take(choose + (row.viewer == Viewer::kPaged ? c.after_paged : c.after_plain) + "99\r");
    EXPECT_EQ(tour.ending.exit_code, 0) << name;
    EXPECT_EQ(tour.opened, std::vector<std::string>{name});
    EXPECT_EQ(RowText(tour.screen, 10), "What is your choice? 99") << name;
    EXPECT_EQ(tour.globals.PauseLine, row.viewer == Viewer::kPaged ? 25 : 0) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Items,
    ::testing::Values(ItemWalk{"Stories", "1\r", &kWistloreMenu, "w\r", "-"},
                      ItemWalk{"DeepThoughts", "2\r1\r", ListOf(kDeepThoughtsMenu, 1), "w\r22\r", "-"},
                      ItemWalk{"Insights", "2\r2\r", ListOf(kDeepThoughtsMenu, 2), "w\r22\r", "-"},
                      ItemWalk{"LovePoems", "3\r1\r", ListOf(kPoetryMenu, 1), "w\r3\r", "w\rw\r3\r"},
                      ItemWalk{"OtherPoems", "3\r2\r", ListOf(kPoetryMenu, 2), "w\r3\r", "w\rw\r3\r"},
                      ItemWalk{"Quotes", "4\r", &kQuotesMenu, "-", "w\r100\r"}),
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
