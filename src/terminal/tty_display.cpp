#include "terminal/tty_display.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/colors.hpp"
#include "console/cp437.hpp"
#include "console/stops.hpp"
#include "terminal/signals.hpp"

namespace letter {

TtyDisplay::TtyDisplay(int fd, TerminalCodes codes, bool utf8) : fd_(fd), codes_(std::move(codes)), utf8_(utf8) {
  restore_ = codes_.reset + codes_.show_cursor + codes_.paste_off;
  QuerySize();
}

void TtyDisplay::QuerySize() {
  winsize size = {};
  if (fd_ >= 0 && ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    SetSize(size.ws_row, size.ws_col);
  }
}

void TtyDisplay::SetSize(int rows, int columns) {
  if (rows != rows_ || columns != columns_) {
    full_redraw_ = true;
    notice_shown_ = false;
  }
  rows_ = rows;
  columns_ = columns;
}

void TtyDisplay::ShowWait(const Screen& screen, std::string_view hint) {
  last_frame_ = std::chrono::steady_clock::now();
  Write(Frame(screen, hint));
}

void TtyDisplay::ShowProgress(const Screen& screen) {
  if (ShowedLately()) return;
  last_frame_ = std::chrono::steady_clock::now();
  // The letter is busy writing: nothing is awaited now.
  Write(Frame(screen));
}

bool TtyDisplay::ShowedLately() const { return std::chrono::steady_clock::now() - last_frame_ < kFrameInterval; }

std::string TtyDisplay::Notice() const {
  auto count = [](int n, const char* one, const char* many) { return std::to_string(n) + (n == 1 ? one : many); };
  std::string text = "The letter needs a terminal of at least 80 columns and 23 rows; this one has " +
                     count(columns_, " column", " columns") + " and " + count(rows_, " row", " rows") +
                     ". Please make it larger.";
  // Broken between words, so that no terminal wraps a word in two.
  std::string out;
  const size_t width = static_cast<size_t>(std::max(columns_ - 1, 1));
  size_t line = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    size_t length = end - at;
    if (line > 0 && line + 1 + length > width) {
      out += "\r\n";
      line = 0;
    } else if (line > 0) {
      out += ' ';
      ++line;
    }
    out.append(text, at, length);
    line += length;
    at = end + 1;
  }
  return out;
}

void TtyDisplay::SetAttribute(std::string& out, uint8_t attribute) {
  codes_.AttributeChange(out, attribute_, attribute);
  attribute_ = attribute;
}

void TtyDisplay::MoveTo(std::string& out, int row, int column) {
  if (row == cursor_row_ && column == cursor_column_) return;
  out += codes_.MoveTo(row, column);
  cursor_row_ = row;
  cursor_column_ = column;
  wrap_pending_ = false;
}

std::string TtyDisplay::Frame(const Screen& screen, std::string_view hint) {
  if (!Fits()) {
    std::string out;
    if (notice_shown_) return out;
    notice_shown_ = true;
    full_redraw_ = true;
    hint_shown_.clear();
    attribute_ = -1;
    ForgetCursor();
    out += codes_.paste_on + codes_.reset + codes_.clear + Notice() + codes_.show_cursor;
    return out;
  }
  return Compose(screen, ChooseWindow(screen, rows_, false), hint);
}

std::string TtyDisplay::Compose(const Screen& screen, const Window& window, std::string_view hint) {
  std::string out;
  if (rows_ <= Screen::kRows) hint = {};
  const bool full = full_redraw_;
  if (!full && screen.Changes() == changes_ && screen.Bells() == bells_ && hint == hint_shown_ &&
      window == window_) {
    return out;
  }
  out += codes_.hide_cursor;
  if (full) {
    // A paste comes marked, so that its line ends can be told from Enter;
    // the terminal forgets that whenever another program had it.
    out += codes_.paste_on;
    Clear(out, screen, window);
    full_redraw_ = false;
    DrawCells(out, screen, window);
  } else {
    // The changes alone, after a scroll where the terminal can make one; but
    // never more than drawing everything afresh.
    const size_t start = out.size();
    const Snapshot before = Save();
    ScrollIfCheaper(out, screen, window);
    DrawCells(out, screen, window);
    if (out.size() - start > kRedrawWorthTrying) {
      const Snapshot changed = Save();
      const std::string hint_before = hint_shown_;
      std::string changes = out.substr(start);
      Restore(before);
      out.resize(start);
      Clear(out, screen, window);
      DrawCells(out, screen, window);
      if (out.size() - start >= changes.size()) {
        // The changes go out after all, and the hint they left stands.
        out.resize(start);
        out += changes;
        Restore(changed);
        hint_shown_ = hint_before;
      }
    }
  }
  if (hint != hint_shown_) DrawHint(out, hint);
  if (screen.Bells() != bells_) out += codes_.bell;  // once per frame, however many rang
  PlaceCursor(out, screen, window);
  changes_ = screen.Changes();
  bells_ = screen.Bells();
  scrolls_ = screen.Scrolls();
  window_ = window;
  return out;
}

void TtyDisplay::Clear(std::string& out, const Screen& screen, const Window& window) {
  hint_shown_.clear();
  cursor_row_ = cursor_column_ = 0;
  wrap_pending_ = false;
  // Where the letter's screen is the whole terminal and it erases in colour,
  // the clear itself leaves the screen's blanks; elsewhere it is in the
  // terminal's own colours, so that nothing of the letter's black reaches the
  // rows and columns around the screen.
  if (codes_.back_color_erase && rows_ == window.rows && columns_ == Screen::kColumns) {
    const Cell corner = screen.At(window.shows[window.rows - 1], Screen::kColumns - 1);
    // The pen as it is, where it already has the blanks' background.
    uint8_t blank = static_cast<uint8_t>((corner.attribute & 0x70) | LightGray);
    if (attribute_ >= 0 && Background(static_cast<uint8_t>(attribute_)) == Background(blank) &&
        !codes_.MarksShowOnBlank(static_cast<uint8_t>(attribute_))) {
      blank = static_cast<uint8_t>(attribute_);
    }
    SetAttribute(out, blank);
    out += codes_.clear;
    shown_.fill(Cell{' ', blank});
    row_unknown_.fill(false);
    return;
  }
  out += codes_.reset + codes_.clear;
  attribute_ = -1;
  row_unknown_.fill(true);
}

TtyDisplay::Snapshot TtyDisplay::Save() const {
  return Snapshot{shown_, row_unknown_, attribute_, cursor_row_, cursor_column_, wrap_pending_};
}

void TtyDisplay::Restore(const Snapshot& snapshot) {
  shown_ = snapshot.cells;
  row_unknown_ = snapshot.row_unknown;
  attribute_ = snapshot.attribute;
  cursor_row_ = snapshot.row;
  cursor_column_ = snapshot.column;
  wrap_pending_ = snapshot.wrap_pending;
}

// Cells that the terminal shows as a plain space, which is what an erase
// leaves (the no-break blank of 255 looks alike, but copies as another
// character).
bool TtyDisplay::ShowsAsSpace(uint8_t glyph) { return GlyphCopiesAsSpace(glyph); }

bool TtyDisplay::SameLook(const Cell& shown, const Cell& want) const {
  if (shown == want) return true;
  // A blank shows only its background, unless its colour is drawn as an
  // underline or standout.
  return ShowsAsSpace(shown.glyph) && ShowsAsSpace(want.glyph) &&
         Background(shown.attribute) == Background(want.attribute) &&
         !codes_.MarksShowOnBlank(shown.attribute) && !codes_.MarksShowOnBlank(want.attribute);
}

bool TtyDisplay::RowShows(int row, const Screen& screen, int screen_row) const {
  if (row_unknown_[row]) return false;
  for (int column = 0; column < Screen::kColumns; ++column) {
    if (!SameLook(shown_[static_cast<size_t>(row * Screen::kColumns + column)], screen.At(screen_row, column))) {
      return false;
    }
  }
  return true;
}

void TtyDisplay::ScrollIfCheaper(std::string& out, const Screen& screen, const Window& window) {
  const uint64_t scrolled = screen.Scrolls() - scrolls_;
  const int rows = window.rows;
  if (scrolled == 0 || scrolled >= static_cast<uint64_t>(rows)) return;
  const int by = static_cast<int>(scrolled);
  // Worth it only when the rows that moved up are still as the terminal
  // shows them, one row further down for each scroll.
  int moved = 0, in_place = 0;
  for (int row = 0; row < rows; ++row) {
    if (row + by < rows && RowShows(row + by, screen, window.shows[row])) ++moved;
    if (RowShows(row, screen, window.shows[row])) ++in_place;
  }
  if (moved <= in_place + 1) return;
  // The letter's rows scroll alone: the hint below them stays.
  const bool region = rows < rows_;
  const std::string limit = region ? codes_.ScrollRegion(0, rows - 1) : std::string();
  if (region && limit.empty()) return;
  out += limit;
  ForgetCursor();
  MoveTo(out, rows - 1, 0);
  // The rows scrolled in are blanks in the current background on most
  // terminals, in the terminal's own on some: those are not known.
  const uint8_t blank = screen.At(window.shows[rows - 1], Screen::kColumns - 1).attribute;
  if (codes_.back_color_erase) SetAttribute(out, blank);
  for (int line = 0; line < by; ++line) out += '\n';
  if (region) out += codes_.ScrollRegion(0, rows_ - 1);
  ForgetCursor();
  const size_t row_cells = Screen::kColumns;
  std::copy(shown_.begin() + static_cast<std::ptrdiff_t>(by * row_cells),
            shown_.begin() + static_cast<std::ptrdiff_t>(rows * row_cells), shown_.begin());
  std::copy(row_unknown_.begin() + by, row_unknown_.begin() + rows, row_unknown_.begin());
  for (int row = rows - by; row < rows; ++row) {
    row_unknown_[row] = !codes_.back_color_erase;
    std::fill_n(shown_.begin() + static_cast<std::ptrdiff_t>(row * row_cells), row_cells, Cell{' ', blank});
  }
}

size_t TtyDisplay::GlyphBytes(uint8_t glyph) const { return utf8_ ? Cp437ToUtf8(glyph).size() : 1; }

size_t TtyDisplay::ResendBytes(const Screen& screen, int screen_row, int from, int to, size_t limit) const {
  size_t bytes = 0;
  for (int at = from; at < to && bytes < limit; ++at) {
    const Cell cell = screen.At(screen_row, at);
    if (cell.attribute != attribute_) return limit;
    bytes += GlyphBytes(cell.glyph);
  }
  return bytes;
}

void TtyDisplay::GoTo(std::string& out, int row, int column, const Screen& screen, int screen_row) {
  if (row == cursor_row_ && column == cursor_column_ && !wrap_pending_) return;
  // The cheapest way there: the terminal's cursor address; or the cells
  // before the column written again (they are as the terminal shows them,
  // and in the pen's colour) after a carriage return and line feeds from a
  // known row, after a wrap that is pending, or from the cursor on its row.
  enum class Way { kAddress, kAlongTheRow, kLinesDown, kWrap } way = Way::kAddress;
  size_t best = codes_.MoveTo(row, column).size();
  if (row == cursor_row_ && cursor_column_ >= 0 && cursor_column_ < column) {
    const size_t bytes = ResendBytes(screen, screen_row, cursor_column_, column, best);
    if (bytes < best) best = bytes, way = Way::kAlongTheRow;
  }
  const int lines = row - cursor_row_;
  if (cursor_row_ >= 0 && lines >= 0 && lines <= kMostLineFeeds && row < rows_) {
    const size_t moves = 1 + static_cast<size_t>(lines);  // a carriage return, then a line feed each
    if (moves < best) {
      const size_t bytes = moves + ResendBytes(screen, screen_row, 0, column, best - moves);
      if (bytes < best) best = bytes, way = Way::kLinesDown;
    }
  }
  if (wrap_pending_ && lines == 1 && row < rows_) {
    const size_t bytes = ResendBytes(screen, screen_row, 0, column, best);
    if (bytes < best) best = bytes, way = Way::kWrap;
  }
  int resend_from = 0;
  switch (way) {
    case Way::kAddress:
      out += codes_.MoveTo(row, column);
      resend_from = column;
      break;
    case Way::kAlongTheRow:
      resend_from = cursor_column_;
      break;
    case Way::kLinesDown:
      out += '\r';
      out.append(static_cast<size_t>(lines), '\n');
      break;
    case Way::kWrap:
      break;
  }
  for (int at = resend_from; at < column; ++at) Put(out, screen.At(screen_row, at).glyph);
  cursor_row_ = row;
  cursor_column_ = column;
  wrap_pending_ = false;
}

void TtyDisplay::Put(std::string& out, uint8_t glyph) {
  if (utf8_) {
    out += Cp437ToUtf8(glyph);
  } else {
    out += Cp437ToAscii(glyph);
  }
}

// A blank that pads a field or is left by a clear shows nothing on the PC,
// whatever its colour; where a colour is drawn as an underline or standout
// it would show, so such blanks are drawn plain. Blanks between two words of
// the same colour keep it, so that an underlined title stays one line.
uint8_t TtyDisplay::BlankAware(const Screen& screen, int screen_row, int column, Cell cell) const {
  if (!GlyphLooksBlank(cell.glyph) || !codes_.MarksShowOnBlank(cell.attribute)) return cell.attribute;
  auto text_towards = [&](int step) {
    for (int at = column + step; at >= 0 && at < Screen::kColumns; at += step) {
      const Cell next = screen.At(screen_row, at);
      if (next.attribute != cell.attribute) return false;
      if (!GlyphLooksBlank(next.glyph)) return true;
    }
    return false;
  };
  if (text_towards(-1) && text_towards(1)) return cell.attribute;
  return static_cast<uint8_t>((cell.attribute & 0x70) | LightGray);
}

void TtyDisplay::DrawCells(std::string& out, const Screen& screen, const Window& window) {
  // Writing the terminal's bottom-right cell would scroll a terminal that
  // wraps at once; such a terminal keeps that one cell as it was.
  const bool skip_corner = columns_ == Screen::kColumns && codes_.auto_margin && !codes_.eat_newline_glitch;
  const bool can_erase = codes_.back_color_erase && !codes_.EraseCharacters(1).empty();
  for (int row = 0; row < window.rows; ++row) {
    const int from = window.shows[row];
    const bool unknown = row_unknown_[row];
    Cell* shown_row = &shown_[static_cast<size_t>(row * Screen::kColumns)];
    // Where the row's blanks run to its end in one background, they can be
    // erased in one go instead of written one by one.
    int tail = Screen::kColumns;
    if (can_erase) {
      const Cell last = screen.At(from, Screen::kColumns - 1);
      if (ShowsAsSpace(last.glyph) && !codes_.MarksShowOnBlank(last.attribute)) {
        while (tail > 0) {
          const Cell cell = screen.At(from, tail - 1);
          if (!ShowsAsSpace(cell.glyph) || Background(cell.attribute) != Background(last.attribute) ||
              codes_.MarksShowOnBlank(cell.attribute)) {
            break;
          }
          --tail;
        }
      }
      int changed = 0;
      for (int column = tail; column < Screen::kColumns; ++column) {
        if (unknown || !SameLook(shown_row[column], screen.At(from, column))) ++changed;
      }
      if (changed <= kEraseWorthIt) tail = Screen::kColumns;
    }
    for (int column = 0; column < tail; ++column) {
      const Cell cell = screen.At(from, column);
      Cell& shown = shown_row[column];
      if (!unknown && SameLook(shown, cell)) continue;
      if (skip_corner && row == rows_ - 1 && column == Screen::kColumns - 1) continue;
      GoTo(out, row, column, screen, from);
      SetAttribute(out, BlankAware(screen, from, column, cell));
      Put(out, cell.glyph);
      shown = cell;
      ++cursor_column_;
      if (cursor_column_ >= columns_) {
        // Where the cursor stands after the last column differs: at the
        // edge with the wrap pending, at the next row's start, or on the
        // last column.
        if (!codes_.auto_margin) {
          cursor_column_ = columns_ - 1;
        } else if (!codes_.eat_newline_glitch) {
          ++cursor_row_;
          cursor_column_ = 0;
        } else {
          // At the edge with the wrap pending: the next glyph goes to the
          // next row's start, and a carriage return back to this one's.
          cursor_column_ = -1;
          wrap_pending_ = true;
        }
      }
    }
    if (tail < Screen::kColumns) {
      const Cell blank = screen.At(from, tail);
      GoTo(out, row, tail, screen, from);
      SetAttribute(out, blank.attribute);
      out += codes_.EraseCharacters(Screen::kColumns - tail);
      for (int column = tail; column < Screen::kColumns; ++column) shown_row[column] = screen.At(from, column);
    }
    row_unknown_[row] = false;
  }
}

void TtyDisplay::DrawHint(std::string& out, std::string_view hint) {
  ForgetCursor();
  MoveTo(out, Screen::kRows, 0);
  out += codes_.reset;
  attribute_ = -1;
  if (!hint.empty()) out += codes_.dim + std::string(hint) + codes_.reset;
  out += codes_.erase_line;
  ForgetCursor();
  hint_shown_ = hint;
}

void TtyDisplay::PlaceCursor(std::string& out, const Screen& screen, const Window& window) {
  const int row = window.TerminalRow(screen.CursorRow());
  // The cursor's row is left out only while it is empty; the cursor then
  // stays hidden rather than standing on a row it does not belong to.
  if (row < 0) return;
  MoveTo(out, row, screen.CursorColumn());
  out += codes_.show_cursor;
}

void TtyDisplay::TidyBelow(std::string& out, const Screen& screen, const Window& window) {
  // Blanks the letter wrote carry its black; the shell's own rows should
  // not, on a terminal with a light background. Rows with text stay.
  const int cursor = screen.CursorRow();
  bool rest_blank = true;
  for (int column = screen.CursorColumn(); column < Screen::kColumns; ++column) {
    if (!GlyphLooksBlank(screen.At(cursor, column).glyph)) rest_blank = false;
  }
  auto plain = [&](int row, int column) {
    MoveTo(out, row, column);
    if (attribute_ != -2) out += codes_.reset;
    attribute_ = -2;  // the terminal's own colours: no attribute of the screen's
    out += codes_.erase_line;
  };
  const int cursor_at = window.TerminalRow(cursor);
  if (cursor_at >= 0 && rest_blank) plain(cursor_at, screen.CursorColumn());
  for (int row = cursor_at + 1; row < window.rows; ++row) {
    if (RowLooksEmpty(screen, window.shows[row])) plain(row, 0);
  }
}

void TtyDisplay::Finish(const Screen& screen, const std::string& report) {
  std::string out;
  if (!Fits()) {
    // Below the notice, so that the shell starts on a line of its own and a
    // run-time error is never lost with the screen nobody saw.
    out += Frame(screen);
    out += codes_.reset + "\r\n";
    if (!report.empty()) out += report + "\r\n";
  } else {
    // The shell goes on at the cursor, so its row is shown even when empty.
    const Window window = ChooseWindow(screen, rows_, true);
    out += Compose(screen, window, {});
    if (out.empty()) out += codes_.hide_cursor;
    TidyBelow(out, screen, window);
    MoveTo(out, window.TerminalRow(screen.CursorRow()), screen.CursorColumn());
  }
  out += restore_;
  try {
    Write(out);
  } catch (const SignalStop&) {
    // The terminal has gone; there is nobody left to show it to.
  }
}

size_t TtyDisplay::PlaceHostLine() {
  if (!Fits() || rows_ <= Screen::kRows) return static_cast<size_t>(std::max(columns_ - 1, 1));
  try {
    // The hint's row, erased in the terminal's own colours.
    Write(codes_.MoveTo(Screen::kRows, 0) + codes_.erase_line);
  } catch (const SignalStop&) {
    // Nobody is left to read it.
  }
  // A row of the rest is kept for the prompt.
  const int rows = std::max(rows_ - Screen::kRows - 1, 1);
  return static_cast<size_t>(rows) * static_cast<size_t>(columns_) - 1;
}

void TtyDisplay::Write(const std::string& bytes) {
  if (fd_ < 0) return;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = write(fd_, bytes.data() + done, bytes.size() - done);
    if (wrote > 0) {
      done += static_cast<size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno == EAGAIN) {
      // Once a stop was asked for while the terminal read nothing, no more
      // waiting: the letter must end even on a stalled line.
      if (gave_up_) return;
      // A descriptor of -1 is one poll passes over.
      pollfd wait[3] = {{fd_, POLLOUT, 0}, {signals::WakeFd(), POLLIN, 0}, {input_, POLLIN, 0}};
      for (;;) {
        if (signals::stop != 0) {
          gave_up_ = true;
          return;
        }
        if (poll(wait, 3, -1) < 0 && errno != EINTR) break;
        if (wait[1].revents & POLLIN) {
          // Other wakes (a resize) keep their flags; the pipe only woke us.
          signals::Drain();
          continue;
        }
        if (wait[2].revents != 0) {
          if (!look_at_input_()) wait[2].fd = -1;
          continue;
        }
        if (wait[0].revents != 0) break;
      }
      continue;
    }
    throw SignalStop(SIGHUP);
  }
}

}  // namespace letter
