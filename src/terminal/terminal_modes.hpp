// The terminal's modes while the letter runs, and putting them back.
#pragma once

#include <termios.h>

namespace letter {

// Raw keys, except that Ctrl-C still raises SIGINT, so that Ctrl-Break is
// noticed in the middle of a long view when no key is read. Quit, suspend and
// flow control are off: Ctrl-\, Ctrl-Z, Ctrl-S and Ctrl-Q are plain keys.
class TerminalModes {
 public:
  explicit TerminalModes(int fd);
  ~TerminalModes() { Restore(); }
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  bool ok() const { return saved_; }
  const termios& original() const { return original_; }
  const termios& raw() const { return raw_; }

  // Sets the raw modes again, after the program was stopped and continued.
  void Reapply();
  void Restore();

 private:
  int fd_;
  bool saved_ = false;
  bool active_ = false;
  termios original_{};
  termios raw_{};
};

}  // namespace letter
