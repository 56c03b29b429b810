// Shows the screen model on a real terminal, in frames.
//
// The 80x25 screen stands in the terminal's top-left corner; a terminal of 23
// or 24 rows shows the rows that matter (terminal/window.hpp), and one of 26
// or more has a row below the screen for a hint of what the letter waits for.
// The display keeps the terminal's size, the notice for a terminal too small,
// the pace of frames and the ending; the frames themselves come from the
// encoder (terminal/frame_encoder.hpp), and each goes out in one write, so
// the terminal never shows half of one.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.hpp"
#include "terminal/frame_encoder.hpp"
#include "terminal/terminal_codes.hpp"
#include "terminal/terminal_output.hpp"
#include "terminal/window.hpp"

namespace letter {

class TtyDisplay {
 public:
  // The smallest terminal the letter is shown on; below it, a notice.
  static constexpr int kLeastRows = kLeastTerminalRows;

  TtyDisplay(TerminalOutput& output, TerminalCodes codes, bool utf8);

  void SetSize(int rows, int columns);
  // The size the terminal reports now.
  void QuerySize();
  bool Fits() const { return rows_ >= kLeastRows && columns_ >= Screen::kColumns; }
  // What the terminal shows is no longer known (it was resized, or another
  // program had it): the next frame draws everything.
  void Invalidate() { shown_.reset(); }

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

  // Whether a stop signal came while the terminal took no more output; from
  // then on nothing waits for the terminal again.
  bool GaveUp() const { return output_.GaveUp(); }

 private:
  static constexpr std::chrono::milliseconds kFrameInterval{16};

  // The frame that brings the terminal to `screen`, or the notice.
  std::string Frame(const Screen& screen, std::string_view hint);
  std::string Notice() const;

  TerminalOutput& output_;
  FrameEncoder encoder_;
  std::string restore_;
  int rows_ = Screen::kRows;
  int columns_ = Screen::kColumns;
  // What the terminal shows; nothing when it is not known.
  std::optional<TerminalPicture> shown_;
  bool notice_shown_ = false;
  std::chrono::steady_clock::time_point last_frame_{};
};

}  // namespace letter
