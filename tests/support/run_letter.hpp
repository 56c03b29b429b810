// The whole letter run with stand-ins, and what it left behind.
#pragma once

#include <string_view>

#include "console/drive.hpp"
#include "console/screen.hpp"
#include "reader/letter.hpp"
#include "reader/program.hpp"
#include "support/display.hpp"
#include "support/keyboard.hpp"

namespace letter::testing {

// The Enters that pass the introduction's three footers.
inline constexpr std::string_view kPastIntroduction = "\r\r\r";

struct LetterRun {
  Ending ending;
  Screen screen;        // as the letter left it
  Screen at_last_wait;  // as the reader saw it last: where the keys ran out, mostly
  int waits = 0;        // how often the letter waited for a key
  bool keys_left = false;
  Globals globals;      // the state it ended with
  bool file_open = false;
};

// From the start of the letter to its end.
LetterRun RunLetter(ScriptedKeyboard& keys, RecordingDisplay& display, Drive& drive);
// The same with `typed` from the very start, on a display that keeps the last wait.
LetterRun RunLetter(std::string_view typed, Drive& drive);

}  // namespace letter::testing
