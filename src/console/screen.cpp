#include "console/screen.hpp"

#include <algorithm>
#include <cstring>

#include "console/cp437.hpp"

namespace letter {
namespace {

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighs = 0x8080808080808080u;

// True when a byte of `word` is below `limit` (at most 128). The test is exact
// for the word as a whole, whichever byte it is.
constexpr bool HasByteBelow(uint64_t word, uint8_t limit) { return ((word - kOnes * limit) & ~word & kHighs) != 0; }

// The bytes that act instead of showing: bell, backspace, line feed and
// carriage return, all below 14.
constexpr bool Acts(uint8_t byte) { return byte == '\a' || byte == '\b' || byte == '\n' || byte == '\r'; }

uint64_t Word(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Text is copied in blocks of a fixed size: the compiler makes each block a
// few plain moves, where a copy of any length goes through a library call
// that costs more than the line it copies.
constexpr size_t kBlock = 16;

// Whether a block of text holds a byte below 14, which may be one that acts.
bool MayAct(const uint8_t* block) { return HasByteBelow(Word(block), 14) || HasByteBelow(Word(block + 8), 14); }

}  // namespace

// Copies the bytes up to the first one that acts, no more than `count` (which
// fit in the row), to the cursor's row; returns how many. The cursor stays.
size_t Screen::CopyGlyphs(const uint8_t* bytes, size_t count) {
  Row& row = CursorRowCells();
  Reach(row, cursor_column_);
  uint8_t* glyphs = row.glyphs.data() + cursor_column_;
  uint8_t* attributes = row.attributes.data() + cursor_column_;
  auto copy_block = [&](size_t at) {
    std::memcpy(glyphs + at, bytes + at, kBlock);
    std::memset(attributes + at, attribute_, kBlock);
  };
  size_t done = 0;
  if (count >= kBlock) {
    for (; done + kBlock <= count && !MayAct(bytes + done); done += kBlock) copy_block(done);
    // The last block overlaps those copied, so that a tail needs no loop.
    if (done + kBlock > count && !MayAct(bytes + count - kBlock)) {
      copy_block(count - kBlock);
      done = count;
    }
  }
  for (; done < count && !Acts(bytes[done]); ++done) {
    glyphs[done] = bytes[done];
    attributes[done] = attribute_;
  }
  row.written = std::max(row.written, cursor_column_ + static_cast<int>(done));
  return done;
}


Screen::Screen() { Clear(); }

void Screen::Blanks(Row& row, int column) {
  size_t gap = static_cast<size_t>(column - row.written);
  std::memset(row.glyphs.data() + row.written, ' ', gap);
  std::memset(row.attributes.data() + row.written, row.blank_attribute, gap);
  row.written = column;
}

void Screen::Clear() {
  for (Row& row : rows_) Blank(row);
  top_ = 0;
  cursor_row_ = 0;
  cursor_column_ = 0;
  ++changes_;
}

void Screen::Set(int row, int column, Cell cell) {
  Row& line = rows_[Physical(row)];
  Reach(line, column);
  line.glyphs[column] = cell.glyph;
  line.attributes[column] = cell.attribute;
  line.written = std::max(line.written, column + 1);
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
  Blank(rows_[top_]);
  top_ = top_ + 1 == kRows ? 0 : top_ + 1;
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
    default: {
      Row& row = CursorRowCells();
      Reach(row, cursor_column_);
      row.glyphs[cursor_column_] = byte;
      row.attributes[cursor_column_] = attribute_;
      row.written = std::max(row.written, ++cursor_column_);
      if (cursor_column_ == kColumns) {
        cursor_column_ = 0;
        LineFeed();
      }
      return;
    }
  }
}

void Screen::PutRun(const uint8_t* bytes, size_t count) {
  ++changes_;
  while (count > 0) {
    size_t room = static_cast<size_t>(kColumns - cursor_column_);
    size_t glyphs = CopyGlyphs(bytes, std::min(count, room));
    if (glyphs == 0) {
      Put(bytes[0]);
      glyphs = 1;
    } else if ((cursor_column_ += static_cast<int>(glyphs)) == kColumns) {
      cursor_column_ = 0;
      LineFeed();
    }
    bytes += glyphs;
    count -= glyphs;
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
