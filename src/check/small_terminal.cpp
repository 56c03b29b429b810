/*
 * Gathers the waits at which a window of `rows` rows hides rows that hold text, merging
 * neighbouring waits of one file into a single entry.
 */
#include "check/small_terminal.hpp"

#include <algorithm>

#include "terminal/window.hpp"

namespace letter::check {

std::vector<CutItem> ItemsCutAt(Disk& disk, int rows) {
  std::vector<CutItem> cut;
  std::string_view last;
  ViewEveryItem(disk, [&](const CatalogueItem& item, const Wait& wait) {
    const Window window = ChooseWindow(wait.screen, rows, false);
    uint64_t out = 0;
    // Clamped to the screen, so a wait whose range reaches past either edge counts real rows only.
    for (int row = std::max(wait.first, 0); row < std::min(wait.end, Screen::kRows); ++row) {
      if (!RowLooksEmpty(wait.screen, row) && window.TerminalRow(row) < 0) ++out;
    }
    if (out == 0) return;
    if (cut.empty() || last != item.file_name) {
      cut.push_back({item.menu, std::string(item.row->title), disk.NameOf(item.file_name),
                     item.row->viewer == Viewer::kPaged, {}, 0, 0});
      last = item.file_name;
    }
    CutItem& here = cut.back();
    if (here.at.size() < kPlacesNamed) here.at.push_back(wait.number);
    // Counts the waits beyond kPlacesNamed too, which `at` does not list.
    ++here.count;
    here.rows = std::max(here.rows, out);
  });
  return cut;
}

}  // namespace letter::check
