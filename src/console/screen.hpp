// The 80x25 text screen: cells, cursor and the rules by which bytes land in it.
//
// This model is the one truth of what is on the screen. Everything the program
// writes goes here first; front ends only show it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/text_scan.hpp"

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
  // Lines as a text file holds them: the same as Put for each byte in turn,
  // except that every carriage return ends its line as a carriage return and
  // line feed would, with the line feed right after it, if there is one, as
  // part of that end. The caller sees to it that a carriage return last among
  // the bytes has no line feed after it. Glyphs land a row at a time, a run
  // of one byte that acts is taken whole, and what scrolls away before the
  // call returns is never written into cells. A caller that has scanned the
  // bytes may say what it found (`shape`), which spares looking again.
  void PutLines(const uint8_t* bytes, size_t count, text_scan::Shape shape = {});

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
  // line of text written into it touches each of its cells once. Past the
  // last column each plane has room for one more vector, so that text is
  // copied in whole vectors wherever nothing shown lies beyond it.
  struct Row {
    std::array<uint8_t, kColumns + text_scan::kStoreSlack> glyphs;
    std::array<uint8_t, kColumns + text_scan::kStoreSlack> attributes;
    int written;
    uint8_t blank_attribute;
  };

  // Rows are kept in a ring so that a scroll moves one index, not the screen.
  int Physical(int row) const {
    int physical = top_ + row;
    return physical < kRows ? physical : physical - kRows;
  }
  Row& CursorRowCells() { return rows_[Physical(cursor_row_)]; }
  // The whole row blank in the current attribute, at no cost until written.
  void ClearRow(Row& row) {
    row.written = 0;
    row.blank_attribute = attribute_;
  }
  // The lazy blanks before `column` written out as cells, so that the row
  // holds what it shows up to there.
  static void FillBlanksTo(Row& row, int column) {
    if (column > row.written) WriteOutBlanks(row, column);
  }
  static void WriteOutBlanks(Row& row, int column);

  // The writing rules, one place each; a count takes a run of the same byte
  // at once, as that many of it one after another would.
  void CarriageReturn() { cursor_column_ = 0; }
  void LineFeed(uint64_t count = 1);
  void Backspace(uint64_t count = 1) {
    cursor_column_ = count >= static_cast<uint64_t>(cursor_column_) ? 0 : cursor_column_ - static_cast<int>(count);
  }
  void Bell(uint64_t count = 1) { bells_ += count; }
  // Writing in column 80 moves on to the start of the next row at once.
  void WrapAfterLastColumn() {
    if (cursor_column_ == kColumns) {
      CarriageReturn();
      LineFeed();
    }
  }

  // Up to kHidingWindow bytes of lines: the cursor's way through those that
  // end on rows scrolled away by the end, then the rest into cells.
  void PutWindow(const text_scan::Kernels& scan, const uint8_t* bytes, size_t count);
  // The same for plain lines (see text_scan::Shape::plain): the rows they
  // move down are known, and the last of them are found from the end.
  void PutPlainWindow(const text_scan::Kernels& scan, const uint8_t* bytes, size_t count, text_scan::Shape shape);
  void Write(const text_scan::Kernels& scan, const uint8_t* bytes, size_t count);
  // The glyphs at the cursor, up to the first byte that acts or the end of
  // the row, whichever comes first; returns how many.
  size_t PutGlyphs(const text_scan::Kernels& scan, const uint8_t* bytes, size_t count);
  // Bytes where glyphs and bytes that act alternate, up to a longer run of
  // either; returns how many.
  size_t PutDense(const text_scan::Kernels& scan, const uint8_t* bytes, size_t count);
  // The run of the byte that acts at `bytes`; returns its length, with the
  // line feed of a line end.
  size_t PutActing(const text_scan::Kernels& scan, const uint8_t* bytes, size_t count);
  // The same for a run already measured, `run` bytes long.
  size_t PutRun(const uint8_t* bytes, size_t count, size_t run);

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
