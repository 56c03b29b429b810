// The terminal's descriptor for output: its size, and writes that wait while
// the terminal takes no more, with a stop signal in view.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace letter {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

class TerminalOutput {
 public:
  // Writes to `fd`, which it closes at the end when `owned`. A non-blocking
  // descriptor lets a write that stalls wait with a stop signal in view.
  TerminalOutput(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~TerminalOutput();
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

  int fd() const { return fd_; }
  // The size the terminal reports; nothing when it reports none.
  std::optional<TerminalSize> Size() const;

  // All of `bytes`, however long the terminal takes. A stop signal while the
  // terminal takes nothing ends the wait, and from then on nothing waits for
  // the terminal again (GaveUp). A terminal that is gone is a hang-up
  // (SignalStop).
  void Write(std::string_view bytes);
  bool GaveUp() const { return gave_up_; }

  // What a look at the watched descriptor found.
  enum class Watched {
    kNothing,   // a key that is no reason to stop: the wait goes on
    kGiveWay,   // stop waiting, as a stop signal does
    kEnded,     // the descriptor has ended: it is watched no more
  };
  // While a write waits, `fd` is watched as well: when it is readable, `look`
  // says what it found, so that a key typed at a terminal whose output is
  // suspended can end the letter. `look` takes what made `fd` readable (reads
  // the key and keeps it), or the wait would find it readable again at once.
  void AlsoWatch(int fd, std::function<Watched()> look) {
    watched_ = fd;
    look_ = std::move(look);
  }

 private:
  // Waits until the terminal takes more; false when the wait gave up.
  bool WaitUntilWritable();

  int fd_;
  bool owned_;
  bool gave_up_ = false;
  std::optional<int> watched_;
  std::function<Watched()> look_;
};

}  // namespace letter
