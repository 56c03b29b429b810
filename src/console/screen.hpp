// The 80x25 text screen: cells, cursor and the rules by which bytes land in it.
//
// This model is the one truth of what is on the screen. Everything the program
// writes goes here first; front ends only show it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace letter {

struct Cell {
  uint8_t glyph = ' ';
  uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  Screen();

  // Every cell blank in the current attribute; the cursor to the top left.
  void Clear();

  // Writes one byte at the cursor by the PC's rules: carriage return, line
  // feed, backspace and bell act; every other byte shows as its glyph.
  void Put(uint8_t byte);

  // Cells and cursor are addressed from 0; row 0 is the top row.
  const Cell& At(int row, int column) const { return rows_[Physical(row)][column]; }
  void Set(int row, int column, Cell cell);
  int CursorRow() const { return cursor_row_; }
  int CursorColumn() const { return cursor_column_; }
  void MoveCursor(int row, int column);

  uint8_t TextAttribute() const { return attribute_; }
  void SetTextAttribute(uint8_t attribute) { attribute_ = attribute; }

  // Counters a front end compares between frames.
  uint64_t Bells() const { return bells_; }
  uint64_t Scrolls() const { return scrolls_; }
  uint64_t Changes() const { return changes_; }

 private:
  using Row = std::array<Cell, kColumns>;

  // Rows are kept in a ring so that a scroll moves one index, not the screen.
  int Physical(int row) const { return (top_ + row) % kRows; }
  void LineFeed();

  std::array<Row, kRows> rows_{};
  int top_ = 0;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  uint8_t attribute_ = 0x07;
  uint64_t bells_ = 0;
  uint64_t scrolls_ = 0;
  uint64_t changes_ = 0;
};

// One row as UTF-8 text, trailing blanks dropped.
std::string RowText(const Screen& screen, int row);
// All 25 rows, each ended by a line feed.
std::string ScreenText(const Screen& screen);

}  // namespace letter
