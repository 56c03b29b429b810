// Shows the screen model on a real terminal, in frames.
//
// The 80x25 screen stands in the terminal's top-left corner. Each frame sends
// only the cells that changed since the last one, and the whole frame goes out
// in one write so the terminal never shows half of it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "console/console.hpp"
#include "terminal/terminal_codes.hpp"
#include "terminal/terminal_modes.hpp"

namespace letter {

class TtyDisplay : public Display {
 public:
  // `modes`, when given, are set again whenever the program is continued
  // after a stop, since the shell puts its own in place meanwhile.
  TtyDisplay(int fd, TerminalCodes codes, bool utf8, TerminalModes* modes = nullptr);

  void PresentBeforeWait(const Screen& screen, Awaiting awaiting) override;
  void OfferProgress(const Screen& screen) override;
  // Shows again the screen of the wait in progress, after the terminal woke
  // for something other than a key (a resize, a return from a stop).
  void Refresh();

  // The last frame, then the terminal's cursor where the screen's cursor is
  // and its attributes back to normal, so the shell goes on below the screen.
  void Finish(const Screen& screen);

  // What puts the terminal's attributes and cursor back, for signal handlers.
  const std::string& RestoreSequence() const { return restore_; }

  // The bytes of the frame that brings the terminal from what it shows to
  // `screen`; empty when nothing changed. Exposed for tests.
  std::string Frame(const Screen& screen);
  void SetSize(int rows, int columns);

 private:
  static constexpr std::chrono::milliseconds kFrameInterval{16};

  void Show(const Screen& screen, bool waiting);
  void QuerySize();
  void SetAttribute(std::string& out, uint8_t attribute);
  void Write(const std::string& bytes);
  bool Fits() const { return rows_ >= Screen::kRows && columns_ >= Screen::kColumns; }

  int fd_;
  TerminalCodes codes_;
  TerminalModes* modes_;
  bool utf8_;
  std::string restore_;
  int rows_ = Screen::kRows;
  int columns_ = Screen::kColumns;

  // What the terminal shows now.
  bool full_redraw_ = true;
  bool notice_shown_ = false;
  std::array<Cell, Screen::kRows * Screen::kColumns> shown_{};
  int attribute_ = -1;  // -1: not known
  int cursor_row_ = -1;
  int cursor_column_ = -1;
  uint64_t changes_ = 0;
  uint64_t bells_ = 0;
  std::chrono::steady_clock::time_point last_frame_{};
  const Screen* waiting_on_ = nullptr;
};

}  // namespace letter
