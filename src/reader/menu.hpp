// The one form every menu screen of the letter takes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "console/colors.hpp"

namespace letter {

struct Globals;

// How a chosen row's file is put on the screen.
enum class Viewer : uint8_t { kNone, kPlain, kPaged };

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
};

struct MenuTable {
  std::string_view header;
  int header_gap;
  Color number_color;
  std::span<const MenuRow> rows;
  std::string_view note;  // empty when the menu has none
  int16_t Globals::*answer;

  // The row for `choice`, or null when the number names no row.
  const MenuRow* Find(int16_t choice) const {
    for (const MenuRow& row : rows) {
      if (row.choice == choice) return &row;
    }
    return nullptr;
  }
};

extern const MenuTable kMainMenu;

}  // namespace letter
