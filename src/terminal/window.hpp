// Which of the screen's 25 rows a terminal of fewer rows shows.
//
// Most terminal windows open with 24 rows, and tmux's status line leaves 23.
// Every screen of the letter has empty rows to spare, so such a terminal
// shows the screen with some of them left out rather than turning the reader
// away. The screen model is untouched: this only chooses what to show.
#pragma once

#include <array>

#include "console/cp437.hpp"
#include "console/screen.hpp"

namespace letter {

// The fewest rows a terminal may have for the letter to be shown on it; below
// that, a notice.
inline constexpr int kLeastTerminalRows = 23;

struct Window {
  int rows = 0;                              // terminal rows the screen takes
  std::array<int, Screen::kRows> shows{};    // terminal row -> screen row, in order

  friend bool operator==(const Window&, const Window&) = default;

  // The terminal row that shows `screen_row`, or -1 when it is left out.
  int TerminalRow(int screen_row) const {
    for (int row = 0; row < rows; ++row) {
      if (shows[row] == screen_row) return row;
    }
    return -1;
  }
};

// The rows to show on a terminal of `height` rows (all 25 when it has as
// many). Empty rows go first: a long run of them before a short one, and of
// equal runs the one nearest the cursor, so that the gap between two
// paragraphs outlasts the gap above a prompt or a footer. Then rows with text
// go, the farthest from the cursor first. The cursor's row stays once it
// holds text, and always when `keep_cursor_row` (the last frame, under which
// the shell goes on).
Window ChooseWindow(const Screen& screen, int height, bool keep_cursor_row);

// True when the row shows nothing but blanks.
bool RowLooksEmpty(const Screen& screen, int row);

}  // namespace letter
