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
  restore_ = codes_.reset + codes_.show_cursor;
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
  std::string text = "The letter needs a terminal of at least 80 columns and 23 rows; this one has " +
                     std::to_string(columns_) + " columns and " + std::to_string(rows_) +
                     " rows. Please make it larger.";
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
  if (attribute_ == attribute) return;
  const int foreground = Foreground(attribute);
  const bool bold = codes_.BoldForBright() && foreground >= 8;
  const bool blink = Blinks(attribute);
  const bool was_bold = attribute_ >= 0 && codes_.BoldForBright() && Foreground(static_cast<uint8_t>(attribute_)) >= 8;
  const bool was_blink = attribute_ >= 0 && Blinks(static_cast<uint8_t>(attribute_));
  int old_foreground = attribute_ >= 0 ? Foreground(static_cast<uint8_t>(attribute_)) : -1;
  int old_background = attribute_ >= 0 ? Background(static_cast<uint8_t>(attribute_)) : -1;
  // Blink and bold can only be switched off together with everything else.
  if (attribute_ < 0 || (was_bold && !bold) || (was_blink && !blink)) {
    out += codes_.reset;
    old_foreground = old_background = -1;
    if (blink) out += codes_.blink;
    if (bold) out += codes_.bold;
  } else {
    if (blink && !was_blink) out += codes_.blink;
    if (bold && !was_bold) out += codes_.bold;
  }
  if (foreground != old_foreground) out += codes_.Foreground(foreground);
  if (Background(attribute) != old_background) out += codes_.Background(Background(attribute));
  attribute_ = attribute;
}

void TtyDisplay::MoveTo(std::string& out, int row, int column) {
  if (row == cursor_row_ && column == cursor_column_) return;
  out += codes_.MoveTo(row, column);
  cursor_row_ = row;
  cursor_column_ = column;
}

std::string TtyDisplay::Frame(const Screen& screen, std::string_view hint) {
  if (!Fits()) {
    std::string out;
    if (notice_shown_) return out;
    notice_shown_ = true;
    full_redraw_ = true;
    hint_shown_.clear();
    attribute_ = cursor_row_ = cursor_column_ = -1;
    out += codes_.reset + codes_.clear + Notice() + codes_.show_cursor;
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
    out += codes_.reset + codes_.clear;
    attribute_ = -1;
    cursor_row_ = cursor_column_ = 0;
    hint_shown_.clear();
    full_redraw_ = false;
  }
  DrawCells(out, screen, window, full);
  if (hint != hint_shown_) DrawHint(out, hint);
  if (screen.Bells() != bells_) out += codes_.bell;  // once per frame, however many rang
  PlaceCursor(out, screen, window);
  changes_ = screen.Changes();
  bells_ = screen.Bells();
  window_ = window;
  return out;
}

void TtyDisplay::DrawCells(std::string& out, const Screen& screen, const Window& window, bool full) {
  // Writing the terminal's bottom-right cell would scroll a terminal that
  // wraps at once; such a terminal keeps that one cell as it was.
  const bool skip_corner = columns_ == Screen::kColumns && codes_.auto_margin && !codes_.eat_newline_glitch;
  for (int row = 0; row < window.rows; ++row) {
    const int from = window.shows[row];
    for (int column = 0; column < Screen::kColumns; ++column) {
      const Cell& cell = screen.At(from, column);
      Cell& shown = shown_[static_cast<size_t>(row * Screen::kColumns + column)];
      if (!full && shown == cell) continue;
      if (skip_corner && row == rows_ - 1 && column == Screen::kColumns - 1) continue;
      MoveTo(out, row, column);
      SetAttribute(out, cell.attribute);
      if (utf8_) {
        out += Cp437ToUtf8(cell.glyph);
      } else {
        out += Cp437ToAscii(cell.glyph);
      }
      shown = cell;
      ++cursor_column_;
      if (cursor_column_ >= columns_) cursor_row_ = cursor_column_ = -1;  // the wrap is pending
    }
  }
}

void TtyDisplay::DrawHint(std::string& out, std::string_view hint) {
  MoveTo(out, Screen::kRows, 0);
  out += codes_.reset;
  attribute_ = -1;
  if (!hint.empty()) out += codes_.dim + std::string(hint) + codes_.reset;
  out += codes_.erase_line;
  cursor_row_ = cursor_column_ = -1;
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
    uint8_t glyph = screen.At(cursor, column).glyph;
    if (glyph != ' ' && glyph != 0 && glyph != 255) rest_blank = false;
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
      pollfd wait[2] = {{fd_, POLLOUT, 0}, {signals::WakeFd(), POLLIN, 0}};
      for (;;) {
        if (signals::stop != 0) {
          gave_up_ = true;
          return;
        }
        if (poll(wait, signals::WakeFd() >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) break;
        if (wait[1].revents & POLLIN) {
          // Other wakes (a resize) keep their flags; the pipe only woke us.
          signals::Drain();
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
