#include "console/screen.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "console/cp437.hpp"

namespace letter {
namespace {

// The bytes that act instead of showing: bell, backspace, line feed and
// carriage return, all below 14.
constexpr bool Acts(uint8_t byte) { return byte == '\a' || byte == '\b' || byte == '\n' || byte == '\r'; }

// Text is looked at and copied in blocks of a fixed size: the compiler makes
// each block a few plain moves, where a copy of any length goes through a
// library call that costs more than the line it copies.
constexpr size_t kBlock = 16;

// Where in the block the first byte below 14 is, kBlock when there is none.
// Text seldom holds one; those that act are all among them. The block is
// compared sixteen bytes at a time as vectors, which GCC and Clang make SIMD
// instructions on any machine that has them.
size_t FirstLow(const uint8_t* block) {
  using Vector = uint8_t __attribute__((vector_size(16)));
  uint64_t words[kBlock / 8];
  for (size_t at = 0; at < kBlock; at += sizeof(Vector)) {
    Vector bytes;
    std::memcpy(&bytes, block + at, sizeof bytes);
    auto low = bytes < 14;  // each byte all ones where below 14
    std::memcpy(words + at / 8, &low, sizeof low);
  }
  uint64_t any = 0;
  for (uint64_t word : words) any |= word;
  if (any == 0) return kBlock;
  for (size_t word = 0;; ++word) {
    if (words[word] == 0) continue;
    // The first byte in memory is the lowest of a word on most machines.
    if constexpr (std::endian::native == std::endian::big) {
      return 8 * word + static_cast<size_t>(std::countl_zero(words[word])) / 8;
    }
    return 8 * word + static_cast<size_t>(std::countr_zero(words[word])) / 8;
  }
}

// Copies the bytes up to the first one that acts, no more than `count`, to
// the cells from `glyphs` and `attributes` on; returns how many. Of those
// cells, the ones from `shown` on hold nothing that is shown.
size_t CopyGlyphs(const uint8_t* bytes, size_t count, uint8_t* glyphs, uint8_t* attributes, uint8_t attribute,
                  size_t shown) {
  auto copy_block = [&](size_t at) {
    std::memcpy(glyphs + at, bytes + at, kBlock);
    std::memset(attributes + at, attribute, kBlock);
  };
  auto copy_bytes = [&](size_t at, size_t end) {
    for (; at < end; ++at) {
      glyphs[at] = bytes[at];
      attributes[at] = attribute;
    }
  };
  size_t done = 0;
  while (count >= kBlock && done < count) {
    // The next block, or the last one, which overlaps cells already copied,
    // when fewer bytes are left: no tail needs a loop of its own.
    const size_t at = std::min(done, count - kBlock);
    const size_t low = at + FirstLow(bytes + at);
    if (low < done) break;  // the overlap holds a control character shown as a glyph
    // A whole block is still the cheaper copy when what it puts past the
    // byte found lands where nothing is shown.
    if (low == at + kBlock || low >= shown) {
      copy_block(at);
    } else {
      copy_bytes(done, low);
    }
    done = low;
    if (done == at + kBlock) continue;
    if (Acts(bytes[done])) return done;
    copy_bytes(done, done + 1);  // a control character that shows as a glyph
    ++done;
  }
  while (done < count && !Acts(bytes[done])) copy_bytes(done, done + 1), ++done;
  return done;
}

}  // namespace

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

size_t Screen::PutRun(const uint8_t* bytes, size_t count) {
  ++changes_;
  // A copy the compiler knows no store can change.
  const uint8_t attribute = attribute_;
  size_t done = 0;
  while (done < count) {
    Row& row = CursorRowCells();
    Reach(row, cursor_column_);
    const size_t column = static_cast<size_t>(cursor_column_);
    const size_t fit = std::min(count - done, kColumns - column);
    const size_t glyphs = CopyGlyphs(bytes + done, fit, row.glyphs.data() + column, row.attributes.data() + column,
                                     attribute, static_cast<size_t>(row.written) - column);
    row.written = std::max(row.written, static_cast<int>(column + glyphs));
    done += glyphs;
    if ((cursor_column_ += static_cast<int>(glyphs)) == kColumns) {
      cursor_column_ = 0;
      LineFeed();
      continue;
    }
    if (glyphs == fit) continue;
    // The glyphs stopped at a byte that acts.
    if (bytes[done] != '\r') {
      Put(bytes[done]);
      ++done;
    } else if (done + 1 < count && bytes[done + 1] == '\n') {
      cursor_column_ = 0;
      LineFeed();
      done += 2;
    } else {
      break;
    }
  }
  return done;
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
