#include "terminal/terminal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "console/outside_text.hpp"
#include "terminal/signals.hpp"

namespace letter {
namespace {

// A description of the terminal of our own, non-blocking, for the frames: a
// write can then wait for the terminal with a signal in view, and the flag
// never reaches the shell, which shares the one it gave us.
int OpenOwnOutput(int out) {
  const char* name = ttyname(out);
  if (name == nullptr) return -1;
  int fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  // Never 0, 1 or 2, even when one of them was closed.
  if (fd < 3) {
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    fd = moved;
  }
  return fd;
}

}  // namespace

std::unique_ptr<Terminal> Terminal::Open(int in, int out, bool utf8, std::string* problem) {
  TerminalCodes codes = TerminalCodes::ForTerminal(out);
  if (!codes.can_address_cursor) {
    const char* term = std::getenv("TERM");
    *problem = "this terminal (TERM=" + OutsideText(term != nullptr ? term : "") +
               ") cannot place text where the letter needs it; "
               "run the letter in a terminal such as xterm, or headless with its input or output redirected";
    return nullptr;
  }
  int own = OpenOwnOutput(out);
  return std::unique_ptr<Terminal>(new Terminal(in, own >= 0 ? own : out, own >= 0, std::move(codes), utf8));
}

Terminal::Terminal(int in, int out, bool own_out, TerminalCodes codes, bool utf8)
    : output_(out, own_out),
      modes_(in),
      display_(output_, std::move(codes), utf8),
      keys_(in, utf8, StreamKeyboard::AtEnd::kHangUp, KeyDecoder::Input::kTerminal) {
  restore_ = display_.RestoreSequence();
  signals::RestoreOnSignal(output_.fd(), modes_.ok() ? &modes_.original() : nullptr, &modes_.raw(), restore_.data(),
                           static_cast<int>(restore_.size()));
  output_.AlsoWatch(keys_.fd(), [this] {
    if (!LookForBreak()) return TerminalOutput::Watched::kEnded;
    return signals::stop != 0 ? TerminalOutput::Watched::kGiveWay : TerminalOutput::Watched::kNothing;
  });
  // Keys typed while the letter started are kept; until now the terminal
  // was in its own modes, which may have made a line feed of Enter.
  keys_.TakeTypedAhead(modes_.ok() && (modes_.original().c_iflag & ICRNL) != 0);
}

Terminal::~Terminal() {
  signals::RestoreOnSignal(-1, nullptr, nullptr, nullptr, 0);
  modes_.Restore();
}

const char* Terminal::Hint(Awaiting awaiting) {
  switch (awaiting) {
    case Awaiting::kChoice:
      return "Type the number of your choice, then press Enter.  Ctrl-C leaves the letter.";
    case Awaiting::kEnter:
      return "Press Enter to go on.";
  }
  return "";
}

bool Terminal::LookForBreak() {
  if (keys_.BreakTyped()) signals::AskForBreak();
  return keys_.InputOpen();
}

bool Terminal::TakeEvents() {
  bool redraw = false;
  if (signals::continued != 0) {
    signals::continued = 0;
    // The shell had the terminal meanwhile, with its own modes and screen.
    modes_.Reapply();
    display_.Invalidate();
    display_.QuerySize();
    redraw = true;
  }
  if (signals::resized != 0) {
    signals::resized = 0;
    display_.Invalidate();
    display_.QuerySize();
    redraw = true;
  }
  return redraw;
}

Key Terminal::ReadKey() {
  for (;;) {
    if (TakeEvents() && waiting_on_ != nullptr) display_.ShowWait(*waiting_on_, Hint(awaiting_));
    if (signals::stop != 0) return kKeyBreak;  // the console weighs it against the signal
    // Keys typed while the letter cannot be seen wait until it can; Ctrl-C
    // still comes through.
    if (std::optional<Key> key = keys_.Wait(display_.Fits())) return *key;
    if (keys_.BreakTyped()) return kKeyBreak;
  }
}

void Terminal::PresentBeforeWait(const Screen& screen, Awaiting awaiting) {
  waiting_on_ = &screen;
  awaiting_ = awaiting;
  TakeEvents();
  // A key typed ahead is read at once: the frame can wait for the next
  // frame interval, or for a wait whose key is not there yet.
  if (display_.Fits() && display_.ShowedLately() && keys_.KeyReady()) return;
  display_.ShowWait(screen, Hint(awaiting));
}

void Terminal::OfferProgress(const Screen& screen) {
  waiting_on_ = nullptr;
  // A long view reads no key, so a Ctrl-C typed meanwhile is looked for
  // here; the console acts on it at its next write.
  LookForBreak();
  TakeEvents();
  display_.ShowProgress(screen);
}

void Terminal::Finish(const Screen& screen, const std::string& report) {
  if (finished_) return;
  finished_ = true;
  TakeEvents();
  display_.Finish(screen, report);
}

}  // namespace letter
