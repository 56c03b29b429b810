// The page's side of the console: keys from the page's key queue, the screen
// into the page's #screen element.
#pragma once

#include <cstdint>

#include "console/console.hpp"

namespace letter {

// What the page queues for one key press: a typed character as its Unicode
// code point, a control key as its control code (Enter 13, Backspace 8, Esc 27,
// Ctrl and a letter 1 to 26, Ctrl-C 3), or kPageExtendedKey.
inline constexpr int kPageExtendedKey = -1;
// What the page's queue answers when it holds no key: the program must wait.
inline constexpr int kPageNoKey = -2;
// Ctrl-C, which the program takes for Ctrl-Break as the terminal's byte 3.
inline constexpr int kPageCtrlC = 3;

// What each drawing of the screen is, for the page's status line, its line
// input and its screen reader announcements.
enum class PageMoment : int {
  kProgress = 0,  // a long run of writes goes on
  kChoice = 1,    // waiting for a number and Enter
  kEnter = 2,     // waiting for Enter
  kFinished = 3,  // the letter has ended
};

// The console's key for what the page queued, or kKeyExtended when the
// character has no glyph in code page 437 or could not stand in a line: such
// a key is ignored, as an extended key is.
Key KeyFromPage(int page_key);

// Takes a queued key at once, and waits, through Asyncify, only when there is
// none: the program's blocking reads stay plain blocking C++, and a paste of
// many keys does not pay for a wait per key.
class PageKeyboard : public Keyboard {
 public:
  Key ReadKey() override;
};

class PageDisplay : public Display {
 public:
  // A wait is always drawn. During a long run of writes the page can neither
  // paint nor see a key until the program gives it control, so every
  // kBreathMilliseconds the screen is drawn and the page has its turn.
  void PresentBeforeWait(const Screen& screen, Awaiting awaiting) override;
  void OfferProgress(const Screen& screen) override;

  // The final screen, without a cursor, once the program has ended.
  void Finish(const Screen& screen);

 private:
  // Often enough for a view to run on smoothly and Ctrl-C to be felt at
  // once; seldom enough that the views do not slow down.
  static constexpr double kBreathMilliseconds = 40;

  void Draw(const Screen& screen, PageMoment moment);

  // Each cell as its glyph's code point shifted past its attribute byte, the
  // form in which the page reads the screen out of the module's memory.
  uint32_t cells_[Screen::kRows * Screen::kColumns] = {};
  uint64_t bells_ = 0;
  // When the screen was last drawn, at a wait or a breath.
  double last_breath_ = 0;
};

}  // namespace letter
