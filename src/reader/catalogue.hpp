// Every item the letter can show, read from its menu tables: what a check of
// drive A, a fixture disk or a tour needs to know without running the letter.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "reader/menu.hpp"

namespace letter {

struct CatalogueItem {
  const MenuTable* menu;       // the menu the item is chosen on
  std::string_view menu_name;  // that menu's name as its header shows it: "LOVE POEMS"
  int16_t choice;              // the number typed there
  std::string_view title;
  std::string_view data_file;  // as the letter opens it: "a:\dreams.dat"
  std::string_view file_name;  // its name in the root of drive A: "dreams.dat"
  Viewer viewer;
};

// Every item, category by category in the order of the main menu and each
// menu top to bottom.
std::vector<CatalogueItem> Catalogue();

}  // namespace letter
