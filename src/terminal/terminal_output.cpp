#include "terminal/terminal_output.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/stops.hpp"
#include "terminal/signals.hpp"

namespace letter {

TerminalOutput::~TerminalOutput() {
  if (owned_) close(fd_);
}

std::optional<TerminalSize> TerminalOutput::Size() const {
  winsize size = {};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
  return TerminalSize{size.ws_row, size.ws_col};
}

void TerminalOutput::Write(std::string_view bytes) {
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
      if (gave_up_ || !WaitUntilWritable()) return;
      continue;
    }
    throw SignalStop(SIGHUP);
  }
}

bool TerminalOutput::WaitUntilWritable() {
  pollfd wait[3] = {{fd_, POLLOUT, 0}, {signals::WakeFd(), POLLIN, 0}, {watched_.value_or(-1), POLLIN, 0}};
  for (;;) {
    if (signals::stop != 0) {
      gave_up_ = true;
      return false;
    }
    // A descriptor of -1 is left out of the wait.
    if (poll(wait, 3, -1) < 0 && errno != EINTR) return true;
    if (wait[1].revents & POLLIN) {
      // Other wakes (a resize) keep their flags; the pipe only woke us.
      signals::Drain();
      continue;
    }
    if (wait[2].revents != 0) {
      const Watched found = look_ ? look_() : Watched::kEnded;
      if (found == Watched::kGiveWay) {
        gave_up_ = true;
        return false;
      }
      if (found == Watched::kEnded) wait[2].fd = -1;
      continue;
    }
    if (wait[0].revents != 0) return true;
  }
}

}  // namespace letter
