#include "console/screen.hpp"

#include "console/cp437.hpp"

namespace letter {

Screen::Screen() { Clear(); }

void Screen::Clear() {
  for (Row& row : rows_) row.fill(Cell{' ', attribute_});
  top_ = 0;
  cursor_row_ = 0;
  cursor_column_ = 0;
  ++changes_;
}

void Screen::Set(int row, int column, Cell cell) {
  rows_[Physical(row)][column] = cell;
  ++changes_;
}

void Screen::MoveCursor(int row, int column) {
  cursor_row_ = row;
  cursor_column_ = column;
  ++changes_;
}

void Screen::LineFeed() {
  if (cursor_row_ < kRows - 1) {
    ++cursor_row_;
    return;
  }
  // The top row leaves and comes back at the bottom as the new, blank row.
  rows_[top_].fill(Cell{' ', attribute_});
  top_ = (top_ + 1) % kRows;
  ++scrolls_;
}

void Screen::Put(uint8_t byte) {
  ++changes_;
  switch (byte) {
    case '\r':
      cursor_column_ = 0;
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      if (cursor_column_ > 0) --cursor_column_;
      return;
    case '\a':
      ++bells_;
      return;
    default:
      rows_[Physical(cursor_row_)][cursor_column_] = Cell{byte, attribute_};
      if (++cursor_column_ == kColumns) {
        cursor_column_ = 0;
        LineFeed();
      }
      return;
  }
}

std::string RowText(const Screen& screen, int row) {
  int end = Screen::kColumns;
  while (end > 0 && (screen.At(row, end - 1).glyph == ' ' || screen.At(row, end - 1).glyph == 0)) --end;
  std::string text;
  for (int column = 0; column < end; ++column) text += Cp437ToUtf8(screen.At(row, column).glyph);
  return text;
}

std::string ScreenText(const Screen& screen) {
  std::string text;
  for (int row = 0; row < Screen::kRows; ++row) text += RowText(screen, row) + "\n";
  return text;
}

}  // namespace letter
