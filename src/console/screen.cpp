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

// How many of the first `count` bytes only show as glyphs. Text seldom holds
// a byte below 14, so eight bytes are looked at in one go and only a word
// that holds one is looked at byte by byte.
size_t GlyphsAhead(const uint8_t* bytes, size_t count) {
  size_t done = 0;
  for (; done + 8 <= count; done += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + done, 8);
    if (HasByteBelow(word, 14)) break;
  }
  while (done < count && !Acts(bytes[done])) ++done;
  return done;
}

}  // namespace

Screen::Screen() { Clear(); }

void Screen::Reach(Row& row, int column) {
  if (column <= row.written) return;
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
  Reach(line, column + 1);
  line.glyphs[column] = cell.glyph;
  line.attributes[column] = cell.attribute;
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

// Bytes that all show as glyphs, no more than fit before the end of the row.
void Screen::Glyphs(const uint8_t* bytes, size_t count) {
  Row& row = CursorRowCells();
  const int column = cursor_column_;
  const int end = column + static_cast<int>(count);
  Reach(row, column);
  std::memcpy(row.glyphs.data() + column, bytes, count);
  std::memset(row.attributes.data() + column, attribute_, count);
  row.written = std::max(row.written, end);
  cursor_column_ = end;
  if (end == kColumns) {
    cursor_column_ = 0;
    LineFeed();
  }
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
      Reach(row, cursor_column_ + 1);
      row.glyphs[cursor_column_] = byte;
      row.attributes[cursor_column_] = attribute_;
      if (++cursor_column_ == kColumns) {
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
    size_t glyphs = GlyphsAhead(bytes, std::min(count, room));
    if (glyphs > 0) {
      Glyphs(bytes, glyphs);
    } else {
      Put(bytes[0]);
      glyphs = 1;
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
