#include "terminal/window.hpp"

#include <algorithm>
#include <cstdlib>

namespace letter {
bool RowLooksEmpty(const Screen& screen, int row) {
  for (int column = 0; column < Screen::kColumns; ++column) {
    if (!GlyphLooksBlank(screen.At(row, column).glyph)) return false;
  }
  return true;
}

Window ChooseWindow(const Screen& screen, int height, bool keep_cursor_row) {
  Window window;
  std::array<bool, Screen::kRows> empty{};
  std::array<bool, Screen::kRows> kept{};
  for (int row = 0; row < Screen::kRows; ++row) {
    empty[row] = RowLooksEmpty(screen, row);
    kept[row] = true;
  }
  const int cursor = screen.CursorRow();
  const bool cursor_stays = keep_cursor_row || !empty[cursor];

  // The length of the run of empty rows that `row` belongs to, among the rows
  // still kept: the longest run shrinks first, so one empty row between two
  // paragraphs outlasts a tall gap above a footer.
  auto run_length = [&](int row) {
    int length = 1;
    for (int up = row - 1; up >= 0 && (!kept[up] || empty[up]); --up) length += kept[up] ? 1 : 0;
    for (int down = row + 1; down < Screen::kRows && (!kept[down] || empty[down]); ++down) length += kept[down] ? 1 : 0;
    return length;
  };
  // Smaller is left out sooner.
  struct Rank {
    bool text;
    bool cursor_row;
    int shorter_run;
    int order;
    bool operator<(const Rank& other) const {
      if (text != other.text) return !text;
      if (cursor_row != other.cursor_row) return !cursor_row;
      if (shorter_run != other.shorter_run) return shorter_run < other.shorter_run;
      return order < other.order;
    }
  };

  const int leave_out = std::max(0, Screen::kRows - std::max(height, 0));
  for (int round = 0; round < leave_out; ++round) {
    int best = -1;
    Rank best_rank{};
    for (int row = 0; row < Screen::kRows; ++row) {
      if (!kept[row] || (row == cursor && cursor_stays)) continue;
      // Empty rows near the cursor go before those farther up, which part
      // paragraphs; text goes from the far end, the oldest first.
      const int distance = std::abs(row - cursor);
      Rank rank{!empty[row], row == cursor, empty[row] ? -run_length(row) : 0, empty[row] ? distance : -distance};
      if (best < 0 || rank < best_rank) {
        best = row;
        best_rank = rank;
      }
    }
    if (best < 0) break;
    kept[best] = false;
  }
  for (int row = 0; row < Screen::kRows; ++row) {
    if (kept[row]) window.shows[window.rows++] = row;
  }
  return window;
}

}  // namespace letter
