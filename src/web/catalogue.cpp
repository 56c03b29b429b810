// The letter's data files by category, read off the menu tables, for the
// page's account of which of them the reader's own files hold.
#include <emscripten/emscripten.h>

#include <string>
#include <string_view>

#include "reader/menu.hpp"

namespace letter {
namespace {

// The sections in the order of the main menu's rows 1 to 4.
const MenuTable* const kSections[] = {&kWistloreMenu, &kDeepThoughtsMenu, &kPoetryMenu, &kQuotesMenu};

void AddFiles(const MenuTable& table, std::string_view category, std::string& out) {
  for (const MenuRow& row : table.rows) {
    if (!row.data_file.empty()) {
      std::string_view name = row.data_file;
      // The tables name files on drive A; the page matches the bare name.
      if (name.substr(0, 3) == "a:\\") name.remove_prefix(3);
      out.append(category).append("\t").append(name).append("\n");
    }
    if (row.list != nullptr) AddFiles(*row.list, category, out);
  }
}

}  // namespace
}  // namespace letter

extern "C" {

// One line per data file, "category<TAB>name", in menu order.
EMSCRIPTEN_KEEPALIVE const char* letter_catalogue() {
  using namespace letter;
  static const std::string catalogue = [] {
    std::string out;
    for (size_t i = 0; i < std::size(kSections); ++i) {
      AddFiles(*kSections[i], kMainMenu.rows[i].title, out);
    }
    return out;
  }();
  return catalogue.c_str();
}

}  // extern "C"
