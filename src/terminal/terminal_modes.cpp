/*
 * Saves the terminal's settings once, derives the raw set from that copy and switches between the
 * two; if saving fails, both switches do nothing.
 */
#include "terminal/terminal_modes.hpp"

#include <unistd.h>

namespace letter {

TerminalModes::TerminalModes(int fd) : fd_(fd) {
  if (tcgetattr(fd_, &original_) != 0) return;
  saved_ = true;
  raw_ = original_;
  raw_.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | BRKINT);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN | ISIG);
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  Reapply();
}

void TerminalModes::Reapply() {
  if (!saved_) return;
  active_ = tcsetattr(fd_, TCSANOW, &raw_) == 0;
}

void TerminalModes::Restore() {
  // After an explicit Restore the destructor's call changes nothing, unless a Reapply succeeded in
  // between.
  if (!saved_ || !active_) return;
  tcsetattr(fd_, TCSANOW, &original_);
  active_ = false;
}

}  // namespace letter
