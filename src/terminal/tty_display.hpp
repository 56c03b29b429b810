// Shows the screen model on a real terminal, in frames.
//
// The 80x25 screen stands in the terminal's top-left corner; a terminal of 23
// or 24 rows shows the rows that matter (terminal/window.hpp), and one of 26
// or more has a row below the screen for a hint of what the letter waits for.
// Each frame sends only the cells that changed since the last one, with the
// cursor hidden while it is drawn, and the whole frame goes out in one write
// so the terminal never shows half of it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/screen.hpp"
#include "terminal/terminal_codes.hpp"
#include "terminal/window.hpp"

namespace letter {

class TtyDisplay {
 public:
  // The smallest terminal the letter is shown on; below it, a notice.
  static constexpr int kLeastRows = 23;

  // Writes to `fd`; -1 for a display that only builds frames (tests).
  TtyDisplay(int fd, TerminalCodes codes, bool utf8);

  void SetSize(int rows, int columns);
  // The size the terminal reports now.
  void QuerySize();
  bool Fits() const { return rows_ >= kLeastRows && columns_ >= Screen::kColumns; }
  // What the terminal shows is no longer known (it was resized, or another
  // program had it): the next frame draws everything.
  void Invalidate() { full_redraw_ = true; }

  // A frame right before a wait, with `hint` in the row below the screen
  // where there is one.
  void ShowWait(const Screen& screen, std::string_view hint);
  // A frame during a long run of writes, at most one per frame interval.
  void ShowProgress(const Screen& screen);
  // True when a frame went out less than a frame interval ago.
  bool ShowedLately() const;
  // The last frame, then the terminal's cursor where the screen's cursor is,
  // the rows below it in the terminal's own colours, attributes back to
  // normal, so the shell goes on below the screen. `report`, when not empty,
  // is a run-time error's report line, written out again below a notice.
  void Finish(const Screen& screen, const std::string& report);
  // After Finish, for a line of the host's own: the cursor on the row below
  // the screen where the terminal has one, so that the screen stays as the
  // letter left it; else where the shell goes on. Returns the columns the
  // line may take without moving the screen more than the shell's prompt
  // after it will.
  size_t PlaceHostLine();

  // What puts the terminal's attributes and cursor back, for signal handlers.
  const std::string& RestoreSequence() const { return restore_; }

  // While a frame waits for the terminal to take it, `input` is watched too,
  // and `look` called whenever it has something, so that a key that ends the
  // letter is not kept behind a stalled terminal; `look` returns false once
  // there is nothing more to watch.
  void WatchInput(int input, std::function<bool()> look) {
    input_ = input;
    look_at_input_ = std::move(look);
  }

  // Whether a stop signal came while the terminal took no more output; from
  // then on nothing waits for the terminal again.
  bool GaveUp() const { return gave_up_; }

  // The bytes of the frame that brings the terminal from what it shows to
  // `screen`; empty when nothing changed. Exposed for tests.
  std::string Frame(const Screen& screen, std::string_view hint = {});

 private:
  static constexpr std::chrono::milliseconds kFrameInterval{16};
  static constexpr int kMaxRows = Screen::kRows;
  // A frame of changes longer than this is weighed against a redraw.
  static constexpr size_t kRedrawWorthTrying = 64;
  // Blanks to change at a row's end that an erase is worth taking for.
  static constexpr int kEraseWorthIt = 6;
  // Line feeds a move takes at most before the cursor address is shorter.
  static constexpr int kMostLineFeeds = 6;

  std::string Notice() const;
  std::string Compose(const Screen& screen, const Window& window, std::string_view hint);
  // What the terminal shows, saved to try another way of drawing a frame.
  struct Snapshot {
    std::array<Cell, kMaxRows * Screen::kColumns> cells;
    std::array<bool, kMaxRows> row_unknown;
    int attribute;
    int row;
    int column;
    bool wrap_pending;
  };
  Snapshot Save() const;
  void Restore(const Snapshot& snapshot);
  void Clear(std::string& out, const Screen& screen, const Window& window);
  bool RowShows(int row, const Screen& screen, int screen_row) const;
  void ScrollIfCheaper(std::string& out, const Screen& screen, const Window& window);
  size_t GlyphBytes(uint8_t glyph) const;
  size_t ResendBytes(const Screen& screen, int screen_row, int from, int to, size_t limit) const;
  void GoTo(std::string& out, int row, int column, const Screen& screen, int screen_row);
  void Put(std::string& out, uint8_t glyph);
  void DrawCells(std::string& out, const Screen& screen, const Window& window);
  bool SameLook(const Cell& shown, const Cell& want) const;
  static bool ShowsAsSpace(uint8_t glyph);
  uint8_t BlankAware(const Screen& screen, int screen_row, int column, Cell cell) const;
  void DrawHint(std::string& out, std::string_view hint);
  void PlaceCursor(std::string& out, const Screen& screen, const Window& window);
  void TidyBelow(std::string& out, const Screen& screen, const Window& window);
  void MoveTo(std::string& out, int row, int column);
  // Where the terminal's cursor is is no longer known.
  void ForgetCursor() {
    cursor_row_ = cursor_column_ = -1;
    wrap_pending_ = false;
  }
  void SetAttribute(std::string& out, uint8_t attribute);
  void Write(const std::string& bytes);

  int fd_;
  TerminalCodes codes_;
  bool utf8_;
  std::string restore_;
  int rows_ = Screen::kRows;
  int columns_ = Screen::kColumns;

  // What the terminal shows now: terminal row by terminal row.
  bool full_redraw_ = true;
  bool notice_shown_ = false;
  std::array<Cell, kMaxRows * Screen::kColumns> shown_{};
  std::array<bool, kMaxRows> row_unknown_{};  // rows scrolled in as blanks of no known colour
  std::string hint_shown_;
  int attribute_ = -1;  // -1: not known
  int cursor_row_ = -1;
  int cursor_column_ = -1;
  bool wrap_pending_ = false;  // at the right edge, the next glyph going to the next row
  uint64_t changes_ = 0;
  uint64_t bells_ = 0;
  uint64_t scrolls_ = 0;
  Window window_;  // the rows the last frame showed
  std::chrono::steady_clock::time_point last_frame_{};
  bool gave_up_ = false;
  int input_ = -1;
  std::function<bool()> look_at_input_;
};

}  // namespace letter
