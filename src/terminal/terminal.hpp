// The letter's terminal: its modes, its size, its signals and its frames, in
// one object that the console sees only as a keyboard and a display.
//
// Everything a terminal does besides giving keys and showing the screen (a
// resize, a stop and a return, a window too small to show the letter) is
// handled here: the console is handed keys, nothing else.
#pragma once

#include <memory>
#include <string>

#include "console/console.hpp"
#include "terminal/stream_keyboard.hpp"
#include "terminal/terminal_codes.hpp"
#include "terminal/terminal_modes.hpp"
#include "terminal/terminal_output.hpp"
#include "terminal/tty_display.hpp"

namespace letter {

class Terminal final : public Keyboard, public Display {
 public:
  // The terminal on `in` and `out`, in the letter's modes from here until
  // Finish. Null, with `problem` set and the terminal untouched, when the
  // letter cannot be shown on it at all.
  static std::unique_ptr<Terminal> Open(int in, int out, bool utf8, std::string* problem);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Key ReadKey() override;
  void PresentBeforeWait(const Screen& screen, Awaiting awaiting) override;
  void OfferProgress(const Screen& screen) override;

  // The last frame and the terminal as it was found, but for what the letter
  // left on it. `report` is the run-time error's report line, if any.
  void Finish(const Screen& screen, const std::string& report);
  // After Finish: the cursor where a line of the host's own can go, and the
  // columns it may take (terminal/tty_display.hpp).
  size_t PlaceHostLine() { return display_.PlaceHostLine(); }

  // What the row below the screen says while the letter waits.
  static const char* Hint(Awaiting awaiting);

 private:
  Terminal(int in, int out, bool own_out, TerminalCodes codes, bool utf8);

  // Acts on what the signal handlers flagged; true when the terminal must be
  // drawn again.
  bool TakeEvents();
  // Asks for Ctrl-Break when a Ctrl-C was typed; false once the input has
  // ended.
  bool LookForBreak();

  TerminalOutput output_;
  TerminalModes modes_;
  TtyDisplay display_;
  StreamKeyboard keys_;
  std::string restore_;
  bool finished_ = false;

  // The screen of the wait in progress, to draw again after a resize.
  const Screen* waiting_on_ = nullptr;
  Awaiting awaiting_ = Awaiting::kEnter;
};

}  // namespace letter
