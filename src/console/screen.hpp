// The 80x25 text screen: cells, cursor and the rules by which bytes land in it.
//
// This model is the one truth of what is on the screen. Everything the program
// writes goes here first; front ends only show it.
#pragma once

#include <array>
#include <cstddef>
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
  // The same as Put for each of `count` bytes in turn, but a stretch of
  // bytes that only show as glyphs lands in one copy. It stops before a
  // carriage return that has no line feed after it among the bytes, and
  // returns how many bytes it put: a text's own line ends are then all
  // carriage return and line feed, which is what ends a line on the screen.
  size_t PutRun(const uint8_t* bytes, size_t count);

  // Cells and cursor are addressed from 0; row 0 is the top row.
  Cell At(int row, int column) const {
    const Row& line = rows_[Physical(row)];
    if (column >= line.written) return Cell{' ', line.blank_attribute};
    return Cell{line.glyphs[column], line.attributes[column]};
  }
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
  // Glyphs and attributes lie in two planes, so that a run of text is one
  // copy and one fill. Blanking is lazy: only the first `written` cells of a
  // row hold what they show, the rest are blanks in `blank_attribute`. A row
  // that scrolls in or is cleared costs nothing until it is written, and a
  // line of text written into it touches each of its cells once.
  struct Row {
    std::array<uint8_t, kColumns> glyphs;
    std::array<uint8_t, kColumns> attributes;
    int written;
    uint8_t blank_attribute;
  };

  // Rows are kept in a ring so that a scroll moves one index, not the screen.
  int Physical(int row) const {
    int physical = top_ + row;
    return physical < kRows ? physical : physical - kRows;
  }
  Row& CursorRowCells() { return rows_[Physical(cursor_row_)]; }
  void Blank(Row& row) {
    row.written = 0;
    row.blank_attribute = attribute_;
  }
  // Makes the cells before `column` hold what they show.
  static void Reach(Row& row, int column) {
    if (column > row.written) Blanks(row, column);
  }
  static void Blanks(Row& row, int column);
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
