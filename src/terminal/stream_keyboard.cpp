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
    if (std::optional<Key> key = Wait(true)) return *key;
    if (signals::stop != 0) return kKeyBreak;
  }
}

bool StreamKeyboard::KeyReady() {
  if (decoder_.Ready()) return true;
  pollfd in = {fd_, POLLIN, 0};
  return poll(&in, 1, 0) > 0 && (in.revents & POLLIN) != 0;
}

std::optional<Key> StreamKeyboard::Wait(bool deliver) {
  for (;;) {
    Key key;
    if (deliver && decoder_.Next(&key)) return key;

    pollfd fds[2];
    nfds_t count = 0;
    int wake = -1, in = -1;
    if (signals::WakeFd() >= 0) {
      wake = static_cast<int>(count);
      fds[count++] = {signals::WakeFd(), POLLIN, 0};
    }
    if (deliver) {
      in = static_cast<int>(count);
      fds[count++] = {fd_, POLLIN, 0};
    }
    int ready = poll(fds, count, deliver && timed_ && decoder_.Pending() ? kEscapeMilliseconds : -1);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        if (wake < 0) return std::nullopt;  // no pipe to tell: the signal itself woke us
        continue;
      }
      return Ended();
    }
    if (ready == 0) {
      decoder_.Flush();
      continue;
    }
    if (wake >= 0 && (fds[wake].revents & POLLIN)) {
      signals::Drain();
      return std::nullopt;
    }
    if (in >= 0 && (fds[in].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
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
