#include "terminal/stream_keyboard.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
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

bool StreamKeyboard::ReadOnce(bool line_feed_was_enter) {
  uint8_t bytes[kReadBytes];
  if (!RoomToRead()) return false;
  ssize_t got;
  do {
    got = read(fd_, bytes, sizeof bytes);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && errno == EAGAIN) return false;
  if (got <= 0) {
    ended_ = true;
    decoder_.Flush();
    return false;
  }
  const auto now = std::chrono::steady_clock::now();
  if (timed_ && decoder_.InPaste() && now - last_input_ >= kPastePause) decoder_.EndPaste();
  last_input_ = now;
  if (line_feed_was_enter) std::replace(bytes, bytes + got, static_cast<uint8_t>('\n'), static_cast<uint8_t>('\r'));
  decoder_.Feed(bytes, static_cast<size_t>(got));
  return true;
}

void StreamKeyboard::TakeWhatIsThere(bool line_feed_was_enter) {
  for (int reads = 0; reads < kMostReadsAtOnce && !ended_ && RoomToRead(); ++reads) {
    pollfd in = {fd_, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0 || in.revents == 0 || !ReadOnce(line_feed_was_enter)) break;
  }
}

void StreamKeyboard::TakeTypedAhead(bool line_feed_was_enter) { TakeWhatIsThere(line_feed_was_enter); }

bool StreamKeyboard::BreakTyped() {
  TakeWhatIsThere();
  return decoder_.BreakWaiting();
}

bool StreamKeyboard::KeyReady() {
  // Bytes that wait are no key until they are decoded: the tail of a paste
  // that is cut, or half a sequence, stands for none.
  TakeWhatIsThere();
  return decoder_.Ready();
}

int StreamKeyboard::Timeout() const {
  // A script has no timing: there a paste pauses when the input has nothing
  // more at once.
  if (decoder_.InPaste()) return timed_ ? static_cast<int>(kPastePause.count()) : 0;
  return timed_ && decoder_.Pending() ? kEscapeMilliseconds : -1;
}

std::optional<Key> StreamKeyboard::Wait(bool deliver) {
  for (;;) {
    Key key;
    if (deliver) {
      if (timed_ && decoder_.BreakWaiting()) return kKeyBreak;
      if (decoder_.Next(&key)) return key;
    } else if (decoder_.BreakWaiting()) {
      return std::nullopt;  // the caller hands it out, ahead of what waits
    }
    if (ended_) return Ended();

    pollfd fds[2];
    nfds_t count = 0;
    int wake = -1;
    if (signals::WakeFd() >= 0) {
      wake = static_cast<int>(count);
      fds[count++] = {signals::WakeFd(), POLLIN, 0};
    }
    // With no room for more keys, only a signal is waited for.
    const int in = RoomToRead() ? static_cast<int>(count) : -1;
    if (in >= 0) fds[count++] = {fd_, POLLIN, 0};
    int ready = poll(fds, count, Timeout());
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        if (wake < 0) return std::nullopt;  // no pipe to tell: the signal itself woke us
        continue;
      }
      return Ended();
    }
    if (ready == 0) {
      if (decoder_.InPaste()) {
        decoder_.EndPaste();
      } else {
        decoder_.Flush();
      }
      continue;
    }
    if (wake >= 0 && (fds[wake].revents & POLLIN)) {
      signals::Drain();
      return std::nullopt;
    }
    if (in >= 0 && fds[in].revents != 0) ReadOnce();
  }
}

}  // namespace letter
