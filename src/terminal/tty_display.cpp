#include "terminal/tty_display.hpp"

#include <algorithm>

#include "console/stops.hpp"
#include "terminal/window.hpp"

namespace letter {

TtyDisplay::TtyDisplay(TerminalOutput& output, TerminalCodes codes, bool utf8)
    : output_(output), encoder_(std::move(codes), utf8) {
  const TerminalCodes& terminal = encoder_.codes();
  restore_ = terminal.reset + terminal.show_cursor + terminal.paste_off;
  QuerySize();
}

void TtyDisplay::QuerySize() {
  if (std::optional<TerminalSize> size = output_.Size()) SetSize(size->rows, size->columns);
}

void TtyDisplay::SetSize(int rows, int columns) {
  if (rows != rows_ || columns != columns_) {
    shown_.reset();
    notice_shown_ = false;
  }
  rows_ = rows;
  columns_ = columns;
  encoder_.SetSize(rows, columns);
}

void TtyDisplay::ShowWait(const Screen& screen, std::string_view hint) {
  last_frame_ = std::chrono::steady_clock::now();
  output_.Write(Frame(screen, hint));
}

void TtyDisplay::ShowProgress(const Screen& screen) {
  if (ShowedLately()) return;
  last_frame_ = std::chrono::steady_clock::now();
  // The letter is busy writing: nothing is awaited now.
  output_.Write(Frame(screen, {}));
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

std::string TtyDisplay::Frame(const Screen& screen, std::string_view hint) {
  const TerminalCodes& codes = encoder_.codes();
  if (!Fits()) {
    if (notice_shown_) return {};
    notice_shown_ = true;
    shown_.reset();
    return codes.paste_on + codes.reset + codes.clear + Notice() + codes.show_cursor;
  }
  // A paste comes marked, so that its line ends can be told from Enter; the
  // terminal forgets that whenever another program had it.
  const std::string paste = shown_ ? std::string() : codes.paste_on;
  std::string frame = encoder_.Frame(shown_, screen, ChooseWindow(screen, rows_, false), hint);
  return frame.empty() ? frame : paste + frame;
}

void TtyDisplay::Finish(const Screen& screen, const std::string& report) {
  std::string out;
  if (!Fits()) {
    // Below the notice, so that the shell starts on a line of its own and a
    // run-time error is never lost with the screen nobody saw.
    out += Frame(screen, {});
    out += encoder_.codes().reset + "\r\n";
    if (!report.empty()) out += report + "\r\n";
  } else {
    // The shell goes on at the cursor, so its row is shown even when empty.
    const Window window = ChooseWindow(screen, rows_, true);
    const std::string paste = shown_ ? std::string() : encoder_.codes().paste_on;
    out += encoder_.Frame(shown_, screen, window, {});
    if (!out.empty()) out.insert(0, paste);
    out += encoder_.Ending(*shown_, screen, window);
  }
  out += restore_;
  try {
    output_.Write(out);
  } catch (const SignalStop&) {
    // The terminal has gone; there is nobody left to show it to.
  }
}

size_t TtyDisplay::PlaceHostLine() {
  if (!Fits() || rows_ <= Screen::kRows) return static_cast<size_t>(std::max(columns_ - 1, 1));
  try {
    // The hint's row, erased in the terminal's own colours.
    output_.Write(encoder_.codes().MoveTo(Screen::kRows, 0) + encoder_.codes().erase_line);
  } catch (const SignalStop&) {
    // Nobody is left to read it.
  }
  // A row of the rest is kept for the prompt.
  const int rows = std::max(rows_ - Screen::kRows - 1, 1);
  return static_cast<size_t>(rows) * static_cast<size_t>(columns_) - 1;
}

}  // namespace letter
