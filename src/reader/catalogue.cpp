/*
 * Flattens the menus into one list of data files in row order, going down from the main menu's
 * categories through lists within lists. DefaultDriveA chooses the drive by the names in that same
 * list.
 */
#include "reader/catalogue.hpp"

#include <cctype>

#include "console/data_file.hpp"
#include "console/drive_at.hpp"

namespace letter {
namespace {

// "----  LOVE POEMS  ----" -> "Love Poems".
std::string MenuName(std::string_view header) {
  std::string name;
  bool word_start = true;
  for (char c : header) {
    if (c == '-') continue;
    if (c == ' ') {
      // Dropped dashes leave runs of spaces; each shrinks to one, and none is written before the
      // first letter.
      if (!name.empty() && name.back() != ' ') name += ' ';
      word_start = true;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    name += static_cast<char>(word_start ? std::toupper(byte) : std::tolower(byte));
    word_start = false;
  }
  if (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

void AddRows(const MenuTable& table, std::vector<CatalogueItem>* items) {
  for (const MenuRow& row : table.rows) {
    // A row's own file comes before those of its list. Repeated files are kept, so callers that
    // want each once must skip them.
    if (!row.data_file.empty()) {
      items->push_back({MenuName(table.header), &row, RootName(row.data_file).value_or(row.data_file)});
    }
    if (row.list != nullptr) AddRows(*row.list, items);
  }
}

}  // namespace

std::vector<CatalogueItem> AllItems() {
  std::vector<CatalogueItem> items;
  for (const MenuRow& row : kMainMenu.rows) {
    if (row.category != nullptr) AddRows(*row.category->menu, &items);
  }
  return items;
}

std::string DefaultDriveA(const std::string& working_folder) {
  std::vector<std::string_view> names;
  for (const CatalogueItem& item : AllItems()) names.push_back(item.file_name);
  return ChooseDefaultDrive(working_folder, names).path;
}

}  // namespace letter
