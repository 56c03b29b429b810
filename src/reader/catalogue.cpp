#include "reader/catalogue.hpp"

namespace letter {
namespace {

// The categories in the order of the main menu's rows 1 to 4.
const MenuTable* const kCategories[] = {&kWistloreMenu, &kDeepThoughtsMenu, &kPoetryMenu, &kQuotesMenu};

// "----  LOVE POEMS  ----" -> "LOVE POEMS".
std::string_view MenuName(std::string_view header) {
  const size_t start = header.find_first_not_of("- ");
  if (start == std::string_view::npos) return {};
  const size_t end = header.find_last_not_of("- ");
  return header.substr(start, end + 1 - start);
}

// "a:\dreams.dat" -> "dreams.dat".
std::string_view RootName(std::string_view data_file) {
  const size_t slash = data_file.rfind('\\');
  return slash == std::string_view::npos ? data_file : data_file.substr(slash + 1);
}

void Collect(const MenuTable& menu, std::vector<CatalogueItem>* items) {
  for (const MenuRow& row : menu.rows) {
    if (row.viewer != Viewer::kNone) {
      items->push_back({&menu, MenuName(menu.header), row.choice, row.title, row.data_file,
                        RootName(row.data_file), row.viewer});
    }
    if (row.list != nullptr) Collect(*row.list, items);
  }
}

}  // namespace

std::vector<CatalogueItem> Catalogue() {
  std::vector<CatalogueItem> items;
  for (const MenuTable* category : kCategories) Collect(*category, &items);
  return items;
}

}  // namespace letter
