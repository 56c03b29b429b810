// Keys read from a file descriptor: the terminal, or standard input when the
// letter runs headless.
#pragma once

#include <chrono>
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
  // keys handed out, otherwise they are kept for later. In a terminal a
  // Ctrl-Break goes before the keys typed ahead of it, as the terminal's own
  // interrupt did.
  std::optional<Key> Wait(bool deliver);
  // True when a key can be had without waiting.
  bool KeyReady();
  // Takes what the input holds now, without waiting; true when a Ctrl-Break
  // is among the keys not yet handed out. The letter asks while it is busy
  // writing or waits on its output, so that Ctrl-C is never kept waiting.
  bool BreakTyped();
  // Takes what the input held before the letter took the terminal over, as
  // typed then: with `line_feed_was_enter`, the terminal's cooked mode made
  // a line feed of each Enter.
  void TakeTypedAhead(bool line_feed_was_enter);
  // False once the input has ended: there is nothing more to watch.
  bool InputOpen() const { return !ended_; }
  int fd() const { return fd_; }

 private:
  // How long an Esc waits for the rest of a sequence before it counts alone,
  // in a terminal.
  static constexpr int kEscapeMilliseconds = 25;
  // How long a paste may pause before it counts as ended, in a terminal:
  // one sends a paste at once, and a person's next key comes later.
  static constexpr std::chrono::milliseconds kPastePause{300};
  // Reads taken at once at most, so that a flood of input cannot hold up the
  // letter that only looks at it in passing.
  static constexpr int kMostReadsAtOnce = 16;

  // What one read takes at most. Keys typed ahead of what the decoder keeps
  // stay in the terminal until there is room for a whole read of them:
  // read, they would be lost, and read a few at a time, each key taken
  // would cost a call.
  static constexpr size_t kReadBytes = 4096;
  static_assert(KeyDecoder::kMostWaiting >= 2 * kReadBytes, "keys typed ahead are read in whole reads");
  bool RoomToRead() const { return decoder_.Room() >= kReadBytes; }

  // One read into the decoder; false when nothing came.
  bool ReadOnce(bool line_feed_was_enter = false);
  // Reads what the input holds now, without waiting.
  void TakeWhatIsThere(bool line_feed_was_enter = false);
  Key Ended();
  // How long a wait for input may last before the decoder is told that
  // nothing more came; -1 for no limit.
  int Timeout() const;

  int fd_;
  KeyDecoder decoder_;
  AtEnd at_end_;
  bool timed_;
  bool ended_ = false;
  std::chrono::steady_clock::time_point last_input_{};
};

}  // namespace letter
