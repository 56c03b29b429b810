// The one form every menu screen of the letter takes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/colors.hpp"
#include "console/console.hpp"

namespace letter {

struct Globals;

struct MenuTable;

// One of the main menu's categories: its menu, shown pass after pass until
// its exit number is typed there, or once when it has none.
struct Category {
  const MenuTable* menu;
  std::optional<int16_t> exit;
};

// How a chosen row's file is put on the screen.
enum class Viewer : uint8_t { kNone, kPlain, kPaged };

// What follows a chosen row (or a number that names none) before the next menu.
enum class Afterwards : uint8_t {
  kNothing,
  kFooter,         // the blinking footer, five lines down
  kWaitAndClear,   // one Enter, then a cleared screen
  kClear,          // a cleared screen at once
  kClearAndClose,  // a cleared screen, and the data file closed if one is open
};

// One choice on a menu screen, and what choosing it opens.
struct MenuRow {
  int16_t choice;
  std::string_view label;
  int label_width;
  std::string_view title;
  int title_width;
  Color title_color = White;
  std::string_view data_file = {};
  Viewer viewer = Viewer::kNone;
  Afterwards afterwards = Afterwards::kNothing;
  const MenuTable* list = nullptr;  // the item list this row leads to
  const Category* category = nullptr;  // the category this row of the main menu opens
};

struct MenuTable {
  std::string_view header;
  int header_gap;
  Color number_color;
  std::span<const MenuRow> rows;
  std::string_view note;  // empty when the menu has none
  int16_t Globals::*answer;
  // Whether the screen is cleared as soon as the answer is read, whatever it
  // is; where it is not, a view still begins on a cleared screen.
  bool cleared_after_answer = false;
  // What a number that names no row leads to.
  Afterwards otherwise = Afterwards::kNothing;

  // The row for `choice`, or null when the number names no row.
  const MenuRow* Find(int16_t choice) const {
    for (const MenuRow& row : rows) {
      if (row.choice == choice) return &row;
    }
    return nullptr;
  }
};

extern const MenuTable kMainMenu;
extern const MenuTable kWistloreMenu;
extern const MenuTable kDeepThoughtsMenu;
extern const MenuTable kPoetryMenu;
extern const MenuTable kQuotesMenu;
extern const Category kWistlore;
extern const Category kDeepThoughts;
extern const Category kPoetry;
extern const Category kQuotes;

// The menu screen of `table` on a cleared screen, and the number typed at
// its prompt.
int16_t ShowMenu(Console& console, const MenuTable& table);

}  // namespace letter
