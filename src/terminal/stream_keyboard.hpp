// Keys read from a file descriptor: the terminal, or standard input when the
// letter runs headless.
#pragma once

#include <optional>

#include "console/console.hpp"
#include "terminal/key_decoder.hpp"

namespace letter {

class StreamKeyboard : public Keyboard {
 public:
  // What the end of the stream means: Ctrl-Break for a script that ran out,
  // a hang-up for a terminal that went away.
  enum class AtEnd { kBreak, kHangUp };

  // A terminal's Esc is told from a sequence by time; headless input has
  // none, and its line ends are LF (see KeyDecoder).
  StreamKeyboard(int fd, bool utf8, AtEnd at_end, KeyDecoder::Input input)
      : fd_(fd), decoder_(utf8, input), at_end_(at_end), timed_(input == KeyDecoder::Input::kTerminal) {}

  // Waits without using the processor until a key, or a signal that ends the
  // letter (then Ctrl-Break, which the console weighs against the signal).
  Key ReadKey() override;

  // Waits until a key or until a signal handler ran; only with `deliver` are
  // keys read and handed out, otherwise they stay queued in the stream.
  std::optional<Key> Wait(bool deliver);
  // True when a key can be had without waiting.
  bool KeyReady();

 private:
  // How long an Esc waits for the rest of a sequence before it counts alone,
  // in a terminal.
  static constexpr int kEscapeMilliseconds = 25;

  Key Ended();

  int fd_;
  KeyDecoder decoder_;
  AtEnd at_end_;
  bool timed_;
};

}  // namespace letter
