#include "console/screen.hpp"

#include <algorithm>
#include <cstring>

#include "console/cp437.hpp"

namespace letter {
namespace {

constexpr bool Acts(uint8_t byte) { return byte == '\a' || byte == '\b' || byte == '\n' || byte == '\r'; }

// Below this many bytes a text seldom scrolls a whole screen, and looking
// for what it scrolls away costs more than it saves.
constexpr size_t kWorthHiding = Screen::kRows * Screen::kColumns;

}  // namespace

Screen::Screen() { Clear(); }

void Screen::WriteOutBlanks(Row& row, int column) {
  size_t gap = static_cast<size_t>(column - row.written);
  std::memset(row.glyphs.data() + row.written, ' ', gap);
  std::memset(row.attributes.data() + row.written, row.blank_attribute, gap);
  row.written = column;
}

void Screen::Clear() {
  for (Row& row : rows_) ClearRow(row);
  top_ = 0;
  cursor_row_ = 0;
  cursor_column_ = 0;
  ++changes_;
}

void Screen::Set(int row, int column, Cell cell) {
  Row& line = rows_[Physical(row)];
  FillBlanksTo(line, column);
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

// Down one row, same column; from the bottom row the screen scrolls up one:
// the top row leaves and comes back at the bottom as the new, blank row.
// After a whole screen of scrolls every row is new and blank alike, so more
// cost no more.
void Screen::LineFeed(uint64_t count) {
  const uint64_t room = static_cast<uint64_t>(kRows - 1 - cursor_row_);
  if (count <= room) {
    cursor_row_ += static_cast<int>(count);
    return;
  }
  cursor_row_ = kRows - 1;
  const uint64_t scrolls = count - room;
  scrolls_ += scrolls;
  const int cleared = scrolls < kRows ? static_cast<int>(scrolls) : kRows;
  for (int row = 0; row < cleared; ++row) {
    ClearRow(rows_[top_]);
    top_ = top_ + 1 == kRows ? 0 : top_ + 1;
  }
}

void Screen::Put(uint8_t byte) {
  ++changes_;
  switch (byte) {
    case '\r':
      CarriageReturn();
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      Backspace();
      return;
    case '\a':
      Bell();
      return;
    default: {
      Row& row = CursorRowCells();
      FillBlanksTo(row, cursor_column_);
      row.glyphs[cursor_column_] = byte;
      row.attributes[cursor_column_] = attribute_;
      row.written = std::max(row.written, ++cursor_column_);
      WrapAfterLastColumn();
      return;
    }
  }
}

void Screen::PutRun(const uint8_t* bytes, size_t count) { Write(bytes, count, LineEnds::kScreen); }

void Screen::PutLines(const uint8_t* bytes, size_t count) { Write(bytes, count, LineEnds::kFile); }

// Of lines that go on for more than a screen, all before the last 24 line
// ends is written on rows that have scrolled away when the call returns:
// there only the cursor's moves count, and they are worked out without
// writing a cell, as long as the text holds nothing but glyphs and line
// ends. The screen is exact again by the time the call returns.
void Screen::Write(const uint8_t* bytes, size_t count, LineEnds ends) {
  ++changes_;
  const text_scan::Kernels& scan = text_scan::Active();
  size_t hidden = 0;
  if (ends == LineEnds::kFile && count > kWorthHiding) {
    hidden = scan.after_last(bytes, count, '\r', kRows - 1);
    if (hidden > 0 && bytes[hidden] == '\n') ++hidden;
  }
  size_t done = 0;
  while (done < count) {
    if (done < hidden) {
      const text_scan::Plain plain = scan.plain_lines(bytes + done, hidden - done, cursor_column_);
      LineFeed(plain.rows);
      cursor_column_ = plain.column;
      done += plain.length;
      if (done == hidden) continue;
    }
    if (Acts(bytes[done])) {
      done += PutActing(scan, bytes + done, count - done, ends);
    } else {
      done += PutGlyphs(scan, bytes + done, count - done);
    }
  }
}

size_t Screen::PutGlyphs(const text_scan::Kernels& scan, const uint8_t* bytes, size_t count) {
  Row& row = CursorRowCells();
  const int column = cursor_column_;
  const size_t fit = std::min(count, static_cast<size_t>(kColumns - column));
  size_t glyphs;
  if (row.written <= column) {
    // Nothing is shown from the cursor on, so whole vectors may land past
    // the glyphs.
    FillBlanksTo(row, column);
    glyphs =
        scan.copy_glyphs(bytes, count, fit, row.glyphs.data() + column, row.attributes.data() + column, attribute_);
  } else {
    glyphs = scan.find_act(bytes, fit);
    std::memcpy(row.glyphs.data() + column, bytes, glyphs);
    std::memset(row.attributes.data() + column, attribute_, glyphs);
  }
  row.written = std::max(row.written, column + static_cast<int>(glyphs));
  cursor_column_ += static_cast<int>(glyphs);
  WrapAfterLastColumn();
  return glyphs;
}

size_t Screen::PutActing(const text_scan::Kernels& scan, const uint8_t* bytes, size_t count, LineEnds ends) {
  const uint8_t byte = bytes[0];
  // Most runs are one byte long.
  const size_t run = count > 1 && bytes[1] == byte ? scan.run_length(bytes, count) : 1;
  switch (byte) {
    case '\n':
      LineFeed(run);
      return run;
    case '\b':
      Backspace(run);
      return run;
    case '\a':
      Bell(run);
      return run;
    default:  // a carriage return
      CarriageReturn();
      if (ends == LineEnds::kScreen) return run;
      LineFeed(run);
      return run < count && bytes[run] == '\n' ? run + 1 : run;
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
