#include "reader/catalogue.hpp"

#include <cctype>

namespace letter {
namespace {

// "----  LOVE POEMS  ----" -> "Love Poems".
std::string MenuName(std::string_view header) {
  std::string name;
  bool word_start = true;
  for (char c : header) {
    if (c == '-') continue;
    if (c == ' ') {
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

// "a:\dreams.dat" -> "dreams.dat"; a name without a folder stays whole.
std::string_view RootName(std::string_view data_file) { return data_file.substr(data_file.rfind('\\') + 1); }

void AddRows(const MenuTable& table, std::vector<CatalogueItem>* items) {
  for (const MenuRow& row : table.rows) {
    if (!row.data_file.empty()) items->push_back({MenuName(table.header), &row, RootName(row.data_file)});
    if (row.list != nullptr) AddRows(*row.list, items);
  }
}

}  // namespace

std::vector<CatalogueItem> AllItems() {
  std::vector<CatalogueItem> items;
  for (const MenuTable* category : {&kWistloreMenu, &kDeepThoughtsMenu, &kPoetryMenu, &kQuotesMenu}) {
    AddRows(*category, &items);
  }
  return items;
}

}  // namespace letter
