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
// How many bytes one look at what scrolls away covers: a data file's whole
// read. The cursor's way is kept for every few hundred of them, on the stack.
constexpr size_t kHidingWindow = 128 * 1024;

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

void Screen::PutLines(const uint8_t* bytes, size_t count, text_scan::Shape shape) {
  ++changes_;
  const text_scan::Kernels& scan = text_scan::Active();
  if (shape.plain && count <= kHidingWindow && count > kWorthHiding) return PutPlainWindow(scan, bytes, count, shape);
  while (count > 0) {
    size_t window = std::min(count, kHidingWindow);
    // A line end lands whole in one window.
    if (window < count && bytes[window - 1] == '\r' && bytes[window] == '\n') ++window;
    PutWindow(scan, bytes, window);
    bytes += window;
    count -= window;
  }
}

// Rows only move down, so what lands on rows above the one at the top when
// the window is written is all before some byte, and only the cursor's way
// through it counts: where it ends, the rows it scrolls and the bells it
// rings, which the kernel works out from the bytes. The rest is written the
// ordinary way, starting with the checkpoint before the cursor comes onto a
// row that will stay in sight.
void Screen::PutWindow(const text_scan::Kernels& scan, const uint8_t* bytes, size_t count) {
  if (count <= kWorthHiding) return Write(scan, bytes, count);
  // A window of nothing but one byte that acts is one run, taken at once.
  if (Acts(bytes[0])) {
    if (const size_t run = scan.run_length(bytes, count); run == count) {
      PutRun(bytes, count, run);
      return;
    }
  }
  std::array<text_scan::Checkpoint, kHidingWindow / text_scan::kCheckpointBytes + 2> checkpoints;
  const text_scan::Motion motion = scan.cursor_motion(bytes, count, cursor_column_, checkpoints.data());
  // However far down the cursor starts, all it passes at the end's last 24
  // rows is in sight then.
  if (motion.rows < static_cast<uint64_t>(kRows)) return Write(scan, bytes, count);
  // Counted from the cursor's row: the first row still on the screen at the end.
  const uint64_t top = motion.rows - (kRows - 1);
  const size_t blocks = (count + text_scan::kCheckpointBytes - 1) / text_scan::kCheckpointBytes;
  size_t block = static_cast<size_t>(
      std::partition_point(checkpoints.begin(), checkpoints.begin() + static_cast<ptrdiff_t>(blocks),
                           [&](const text_scan::Checkpoint& point) { return point.rows < top; }) -
      checkpoints.begin());
  if (block <= 1) return Write(scan, bytes, count);
  const text_scan::Checkpoint& from = checkpoints[--block];
  LineFeed(from.rows);
  cursor_column_ = from.column;
  bells_ += from.bells;
  size_t start = block * text_scan::kCheckpointBytes;
  // The cursor is past a carriage return there, and past its line feed too.
  if (bytes[start - 1] == '\r' && bytes[start] == '\n') ++start;
  Write(scan, bytes + start, count - start);
}

namespace {

// What plain bytes (see text_scan::Shape::plain) hold up to their first
// carriage return, or their end: glyphs and lone line feeds.
struct PlainLine {
  size_t length;  // up to the carriage return
  uint64_t glyphs;
  uint64_t feeds;
};

PlainLine FirstPlainLine(const text_scan::Kernels& scan, const uint8_t* bytes, size_t count) {
  PlainLine line{0, 0, 0};
  for (;;) {
    const size_t glyphs = scan.find_act(bytes + line.length, count - line.length);
    line.glyphs += glyphs;
    line.length += glyphs;
    if (line.length == count || bytes[line.length] == '\r') return line;
    ++line.feeds;
    ++line.length;
  }
}

}  // namespace

void Screen::PutPlainWindow(const text_scan::Kernels& scan, const uint8_t* bytes, size_t count,
                            text_scan::Shape shape) {
  constexpr size_t kAbove = kRows - 1;  // rows in sight above the cursor's
  if (shape.ends == 0) {
    // One line from the cursor on, however long: its column goes on
    // through its line feeds, so it is the glyphs before it that place the
    // cursor, wherever the writing starts.
    const auto start_after = [&](size_t start, uint64_t feeds_before) {
      const uint64_t reached = static_cast<uint64_t>(cursor_column_) + (start - feeds_before);
      LineFeed(feeds_before + reached / kColumns);
      cursor_column_ = static_cast<int>(reached % kColumns);
      Write(scan, bytes + start, count - start);
    };
    if (shape.feeds >= static_cast<size_t>(kRows)) {
      // After the 25th line feed from the end.
      return start_after(scan.find_last(bytes, count, '\n', kRows) + 1, shape.feeds - kAbove);
    }
    if (shape.feeds == 0) {
      // Glyphs alone: the last rows are the last whole rows of glyphs and
      // what is left over.
      const uint64_t reached = static_cast<uint64_t>(cursor_column_) + count;
      if (reached / kColumns < static_cast<uint64_t>(kRows)) return Write(scan, bytes, count);
      return start_after(count - static_cast<size_t>(reached % kColumns) - kAbove * kColumns, 0);
    }
    return PutWindow(scan, bytes, count);
  }
  // Past the 25th carriage return from the end, every row is in sight.
  size_t start = scan.find_last(bytes, count, '\r', kRows);
  if (start == count) return PutWindow(scan, bytes, count);
  start += start + 1 < count && bytes[start + 1] == '\n' ? 2 : 1;
  // The first line goes on from the cursor's column, not from column 0.
  const PlainLine first = FirstPlainLine(scan, bytes, count);
  uint64_t wraps = shape.wraps - first.glyphs / kColumns + (cursor_column_ + first.glyphs) / kColumns;
  uint64_t feeds = shape.feeds;
  // The lines from there on start in column 0 and wrap there as well.
  for (size_t at = start; at < count;) {
    const PlainLine line = FirstPlainLine(scan, bytes + at, count - at);
    wraps -= line.glyphs / kColumns;
    feeds -= line.feeds;
    at += line.length + (at + line.length + 1 < count && bytes[at + line.length + 1] == '\n' ? 2 : 1);
  }
  LineFeed(shape.ends - kAbove + feeds + wraps);
  cursor_column_ = 0;
  Write(scan, bytes + start, count - start);
}

void Screen::Write(const text_scan::Kernels& scan, const uint8_t* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    const uint8_t byte = bytes[done];
    if (!Acts(byte)) {
      done += PutGlyphs(scan, bytes + done, count - done);
    } else if (done + 1 < count && bytes[done + 1] == byte) {
      done += PutActing(scan, bytes + done, count - done);
    } else {
      done += PutDense(scan, bytes + done, count - done);
    }
  }
}

// Glyphs and bytes that act in turn, a byte at a time, by the same rules as
// Put: where they alternate, a call per run costs more than the run. The
// cursor's column and row stay in locals, which a store into a cell cannot
// be taken to change, and go back to the screen before a line feed.
size_t Screen::PutDense(const text_scan::Kernels& scan, const uint8_t* bytes, size_t count) {
  // Past this many glyphs in a row, or at a run of one byte that acts, the
  // runs are worth their calls again.
  constexpr int kLongRun = 8;
  int glyphs = 0;
  int column = cursor_column_;
  Row* row = &CursorRowCells();
  const uint8_t attribute = attribute_;
  const auto line_feed = [&] {
    cursor_column_ = column;
    LineFeed();
    row = &CursorRowCells();
  };
  size_t at = 0;
  for (; at < count; ++at) {
    const uint8_t byte = bytes[at];
    const bool acts = Acts(byte);
    if (at > 0 && ((!acts && glyphs == kLongRun) || (acts && at + 1 < count && bytes[at + 1] == byte))) break;
    switch (byte) {
      case '\r':
        column = 0;
        line_feed();
        if (at + 1 < count && bytes[at + 1] == '\n') ++at;
        break;
      case '\n':
        line_feed();
        break;
      case '\b':
        column -= column > 0 ? 1 : 0;
        break;
      case '\a':
        Bell();
        break;
      default: {
        FillBlanksTo(*row, column);
        // A glyph with a backspace right after it leaves the cursor where it
        // was, short of the last column: of a run of such pairs only the
        // last glyph stays in the cell.
        if (column < kColumns - 1 && at + 1 < count && bytes[at + 1] == '\b') {
          // A second pair makes a long run likely: it is measured in vectors.
          size_t pairs = 2;
          if (at + 3 < count && bytes[at + 3] == '\b' && !Acts(bytes[at + 2])) {
            pairs = scan.pair_run(bytes + at, count - at);
          }
          const size_t last = at + pairs - 2;
          at += pairs - 1;
          row->glyphs[column] = bytes[last];
          row->attributes[column] = attribute;
          row->written = std::max(row->written, column + 1);
          break;
        }
        row->glyphs[column] = byte;
        row->attributes[column] = attribute;
        row->written = std::max(row->written, ++column);
        // Writing in column 80 moves on to the start of the next row at once.
        if (column == kColumns) {
          column = 0;
          line_feed();
        }
        // A bell right after, as where the two take turns, is rung here; a
        // run of them is left to be taken at once.
        if (at + 1 < count && bytes[at + 1] == '\a' && (at + 2 == count || bytes[at + 2] != '\a')) {
          Bell();
          ++at;
          glyphs = 0;
          continue;
        }
        ++glyphs;
        continue;
      }
    }
    glyphs = 0;
  }
  cursor_column_ = column;
  return at;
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

size_t Screen::PutActing(const text_scan::Kernels& scan, const uint8_t* bytes, size_t count) {
  // Most runs are one byte long.
  return PutRun(bytes, count, count > 1 && bytes[1] == bytes[0] ? scan.run_length(bytes, count) : 1);
}

size_t Screen::PutRun(const uint8_t* bytes, size_t count, size_t run) {
  switch (bytes[0]) {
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
      LineFeed(run);
      return run < count && bytes[run] == '\n' ? run + 1 : run;
  }
}

std::string RowText(const Screen& screen, int row) {
  int end = Screen::kColumns;
  while (end > 0 && GlyphCopiesAsSpace(screen.At(row, end - 1).glyph)) --end;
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
