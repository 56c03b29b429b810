// Every item the letter's menus can show, for a program that looks at a disk
// the way the letter reads it. Read from the menu tables themselves, so it
// names what the letter opens and nothing else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reader/menu.hpp"

namespace letter {

struct CatalogueItem {
  // The list the item is chosen from, as the reader knows it: the words of
  // its header ("Love Poems", "Insights").
  std::string menu;
  // Its row: choice, title, data file, viewer and what follows the view.
  const MenuRow* row;
  // The data file's name in the root of drive A: "dreams.dat".
  std::string_view file_name;
};

// In the order of the menus: Wistlore, Deep Thoughts, Insights, the love
// poems, the other poems, Quotes.
std::vector<CatalogueItem> AllItems();

// The drive A that a program started in `working_folder` reads when none is
// named: by the one rule of console/drive_at.hpp, over the letter's names.
std::string DefaultDriveA(const std::string& working_folder);

}  // namespace letter
