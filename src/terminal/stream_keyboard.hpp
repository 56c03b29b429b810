// Keys read from a file descriptor: the terminal, or standard input when the
// letter runs headless.
#pragma once

#include "console/console.hpp"
#include "terminal/key_decoder.hpp"

namespace letter {

class StreamKeyboard : public Keyboard {
 public:
  // What the end of the stream means: Ctrl-Break for a script that ran out,
  // a hang-up for a terminal that went away.
  enum class AtEnd { kBreak, kHangUp };

  StreamKeyboard(int fd, bool utf8, AtEnd at_end) : fd_(fd), decoder_(utf8), at_end_(at_end) {}

  // Waits without using the processor until a key, a signal or a resize.
  Key ReadKey() override;

 private:
  // How long an Esc waits for the rest of a sequence before it counts alone.
  static constexpr int kEscapeMilliseconds = 25;

  Key Ended();

  int fd_;
  KeyDecoder decoder_;
  AtEnd at_end_;
};

}  // namespace letter
