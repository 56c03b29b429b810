// The text console the program's screens are written on: colours, fields,
// lines, and the keyboard's line input from which choices are read.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/keys.hpp"
#include "console/screen.hpp"
#include "console/stops.hpp"

namespace letter {

// Where keys come from. ReadKey blocks until there is a key: whatever else
// wakes a keyboard (a resize, a return from a stop) is its own business.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual Key ReadKey() = 0;
};

// What the console is about to wait for.
enum class Awaiting {
  kChoice,  // a menu's number and Enter (ReadChoice)
  kEnter,   // a bare Enter (WaitForEnter)
};

// Where the screen is shown.
class Display {
 public:
  virtual ~Display() = default;
  // Right before the console waits for a key: from here until the key comes
  // the reader must see the screen as it stands.
  virtual void PresentBeforeWait(const Screen& screen, Awaiting awaiting) = 0;
  // During a long run of writes, every so often: the display may show the
  // screen or skip it.
  virtual void OfferProgress(const Screen& screen) = 0;
};

class Console {
 public:
  static constexpr int kLineLimit = 126;
  // Bytes written between two looks at the display: often enough for any
  // frame rate, seldom enough that a long write mostly lands on rows that
  // have scrolled away before the display looks (see Screen::PutLines). It
  // is a data file's whole read, which lands at once.
  static constexpr int kWritesPerShow = 128 * 1024;

  // `found` is the attribute of the screen as the program finds it; the
  // text takes it, without blink.
  Console(Keyboard& keyboard, Display& display, uint8_t found = 0x07);

  const Screen& screen() const { return screen_; }

  // A flag that a signal handler sets: SIGINT asks for Ctrl-Break, any other
  // signal number for the program to end as that signal would end it.
  void WatchInterrupts(const volatile std::sig_atomic_t* flag) { interrupt_ = flag; }

  void ClearScreen();
  // Bits 4 to 7 of `colour` ask for blink; the background always stays.
  void SetTextColor(int colour);
  // Right-aligned in `width` columns; a longer text is written whole.
  void WriteText(std::string_view text, int width = 0);
  void WriteChar(uint8_t ch) {
    CheckInterrupt();
    screen_.Put(ch);
    if (++writes_since_show_ == kWritesPerShow) ShowProgress();
  }
  // Lines as a text file holds them (see Screen::PutLines): the same as
  // WriteChar for each byte, with a carriage return and the line feed right
  // after it written as WriteLine. The interrupt flag is looked at before
  // every kWritesPerShow bytes, which land at once, and the display is
  // offered the screen once they are all there. `shape` is what a scan of
  // the bytes found, if any (see Screen::PutLines).
  void WriteLines(const uint8_t* bytes, size_t count, text_scan::Shape shape = {});
  void WriteLine() {
    WriteChar('\r');
    WriteChar('\n');
  }

  // A whole number read from the keyboard, as its low 16 bits; anything else
  // typed is run-time error 106 at `at`.
  int16_t ReadChoice(Place at = Place::Here());
  // One line read and thrown away.
  void WaitForEnter();
  // One line of the keyboard's line input, echoed at the cursor.
  std::string ReadLine(Awaiting awaiting = Awaiting::kEnter);

  // The run-time error report, at the cursor. Unlike every other write it
  // does not look at the interrupt flag: a Ctrl-Break pending now must not
  // take the report's place.
  void WriteReport(std::string_view report);

  // While a read of drive A waits: the display is offered the screen as it
  // stands (which is also where a front end looks for a Ctrl-C typed
  // meanwhile), then Ctrl-Break or a signal is acted on.
  void WhileDriveWaits() {
    ShowProgress();
    CheckInterrupt();
  }

  // Acts on Ctrl-Break or a signal that arrived since the last look.
  void CheckInterrupt() {
    if (interrupt_ != nullptr && *interrupt_ != 0) [[unlikely]] ActOnInterrupt();
  }

 private:
  void ShowProgress();
  Key NextKey(Awaiting awaiting);
  [[noreturn]] void ActOnInterrupt();
  [[noreturn]] void Break();

  Keyboard& keyboard_;
  Display& display_;
  Screen screen_;
  const volatile std::sig_atomic_t* interrupt_ = nullptr;
  int writes_since_show_ = 0;

  // The line buffer outlives each line: what stands beyond the cursor can be
  // brought back with Ctrl-D and Ctrl-F, the last line entered included.
  char line_[kLineLimit] = {};
  int line_length_ = 0;
};

// The whole-number rule of ReadChoice: an optional sign and decimal digits
// within 32 signed bits, or $ and hexadecimal digits within 32 bits.
bool ParseWholeNumber(std::string_view token, int32_t* value);

}  // namespace letter
