#include "terminal/tty_display.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/cp437.hpp"
#include "terminal/signals.hpp"

namespace letter {

TtyDisplay::TtyDisplay(int fd, TerminalCodes codes, bool utf8, TerminalModes* modes)
    : fd_(fd), codes_(std::move(codes)), modes_(modes), utf8_(utf8) {
  restore_ = codes_.reset + codes_.show_cursor;
  QuerySize();
}

void TtyDisplay::QuerySize() {
  winsize size = {};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    SetSize(size.ws_row, size.ws_col);
  }
}

void TtyDisplay::SetSize(int rows, int columns) {
  if (rows != rows_ || columns != columns_) full_redraw_ = true;
  rows_ = rows;
  columns_ = columns;
}

void TtyDisplay::PresentBeforeWait(const Screen& screen, Awaiting) {
  waiting_on_ = &screen;
  Show(screen, true);
}

void TtyDisplay::OfferProgress(const Screen& screen) { Show(screen, false); }

void TtyDisplay::Refresh() {
  if (waiting_on_ != nullptr) Show(*waiting_on_, true);
}

void TtyDisplay::Show(const Screen& screen, bool waiting) {
  if (signals::resized || signals::continued) {
    if (signals::continued && modes_ != nullptr) modes_->Reapply();
    signals::resized = 0;
    signals::continued = 0;
    full_redraw_ = true;
    notice_shown_ = false;
    QuerySize();
  }
  auto now = std::chrono::steady_clock::now();
  if (!waiting && now - last_frame_ < kFrameInterval) return;
  last_frame_ = now;
  Write(Frame(screen));
}

void TtyDisplay::SetAttribute(std::string& out, uint8_t attribute) {
  codes_.AttributeChange(out, attribute_, attribute);
  attribute_ = attribute;
}

std::string TtyDisplay::Frame(const Screen& screen) {
  std::string out;
  if (!Fits()) {
    if (notice_shown_) return out;
    notice_shown_ = true;
    full_redraw_ = true;
    attribute_ = cursor_row_ = cursor_column_ = -1;
    out += codes_.reset + codes_.clear;
    out += "The letter needs a terminal of at least 80 columns and 25 rows; this one has ";
    out += std::to_string(columns_) + " columns and " + std::to_string(rows_) + " rows.";
    out += " Please make it larger.";
    return out;
  }
  const bool full = full_redraw_;
  if (!full && screen.Changes() == changes_ && screen.Bells() == bells_) return out;
  if (full) {
    out += codes_.reset + codes_.clear;
    attribute_ = -1;
    cursor_row_ = cursor_column_ = 0;
    full_redraw_ = false;
  }
  // Writing the terminal's bottom-right cell would scroll a terminal that
  // wraps at once; such a terminal keeps that one cell as it was.
  const bool skip_corner = rows_ == Screen::kRows && columns_ == Screen::kColumns &&
                           codes_.auto_margin && !codes_.eat_newline_glitch;
  for (int row = 0; row < Screen::kRows; ++row) {
    for (int column = 0; column < Screen::kColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      Cell& shown = shown_[static_cast<size_t>(row * Screen::kColumns + column)];
      if (!full && shown == cell) continue;
      if (skip_corner && row == Screen::kRows - 1 && column == Screen::kColumns - 1) continue;
      if (row != cursor_row_ || column != cursor_column_) out += codes_.MoveTo(row, column);
      SetAttribute(out, cell.attribute);
      if (utf8_) {
        out += Cp437ToUtf8(cell.glyph);
      } else {
        out += Cp437ToAscii(cell.glyph);
      }
      shown = cell;
      cursor_row_ = row;
      cursor_column_ = column + 1;
      if (cursor_column_ >= columns_) cursor_row_ = cursor_column_ = -1;  // the wrap is pending
    }
  }
  if (screen.Bells() != bells_) out += codes_.bell;  // once per frame, however many rang
  if (screen.CursorRow() != cursor_row_ || screen.CursorColumn() != cursor_column_) {
    out += codes_.MoveTo(screen.CursorRow(), screen.CursorColumn());
    cursor_row_ = screen.CursorRow();
    cursor_column_ = screen.CursorColumn();
  }
  changes_ = screen.Changes();
  bells_ = screen.Bells();
  return out;
}

void TtyDisplay::Finish(const Screen& screen) {
  std::string out = Frame(screen);
  if (Fits()) out += codes_.MoveTo(screen.CursorRow(), screen.CursorColumn());
  out += restore_;
  try {
    Write(out);
  } catch (const SignalStop&) {
    // The terminal has gone; there is nobody left to show it to.
  }
}

void TtyDisplay::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = write(fd_, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno == EAGAIN) {
      pollfd out = {fd_, POLLOUT, 0};
      poll(&out, 1, -1);
      continue;
    }
    if (wrote <= 0) throw SignalStop(SIGHUP);
    done += static_cast<size_t>(wrote);
  }
}

}  // namespace letter
