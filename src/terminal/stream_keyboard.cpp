#include "terminal/stream_keyboard.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "terminal/signals.hpp"

namespace letter {

Key StreamKeyboard::Ended() {
  if (at_end_ == AtEnd::kBreak) return kKeyBreak;
  throw SignalStop(SIGHUP);
}

Key StreamKeyboard::ReadKey() {
  for (;;) {
    Key key;
    if (decoder_.Next(&key)) return key;

    pollfd fds[2] = {{fd_, POLLIN, 0}, {signals::WakeFd(), POLLIN, 0}};
    int ready = poll(fds, signals::WakeFd() >= 0 ? 2 : 1, timed_ && decoder_.Pending() ? kEscapeMilliseconds : -1);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return Ended();
    }
    if (ready == 0) {
      decoder_.Flush();
      continue;
    }
    if (fds[1].revents & POLLIN) {
      signals::Drain();
      if (signals::stop != 0) return kKeyBreak;
      if (wake_) wake_();
      continue;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      uint8_t bytes[4096];
      ssize_t got = read(fd_, bytes, sizeof bytes);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) {
        decoder_.Flush();
        if (decoder_.Next(&key)) return key;
        return Ended();
      }
      decoder_.Feed(bytes, static_cast<size_t>(got));
    }
  }
}

}  // namespace letter
