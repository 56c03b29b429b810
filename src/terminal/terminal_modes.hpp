// The terminal's modes while the letter runs, and putting them back.
#pragma once

#include <termios.h>

namespace letter {

// Raw keys. The terminal raises no signal of its own and does no flow
// control: Ctrl-C, Ctrl-\, Ctrl-Z, Ctrl-S and Ctrl-Q are plain keys, so that
// Ctrl-C ends the letter alone and never the rest of the shell's job (a
// `make` around it); the letter looks for it even while it reads no key.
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
