// Line input and ReadChoice over any stream of keys: every choice read is a
// number or error 106, no line holds more than 126 characters, and the
// cursor never leaves the screen however the echo wraps and scrolls.
#include <cstdint>

#include "fuzz_support.hpp"

using namespace letter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks how the lines are read; the rest are the keys.
  const bool choices = (data[0] & 1) != 0;
  fuzz::FuzzKeyboard keys(data + 1, size - 1);
  fuzz::CheckingDisplay display;
  Console console(keys, display);
  // Start anywhere on the screen, as a prompt may leave the cursor.
  for (int i = 0; i < (data[0] >> 1); ++i) console.WriteChar('x');
  try {
    for (;;) {
      if (choices) {
        try {
          console.ReadChoice(Place{1, 1});
        } catch (const RunError& error) {
          fuzz::Check(error.code() == 106, "ReadChoice failed with a number other than 106");
        }
      } else {
        std::string line = console.ReadLine();
        fuzz::Check(line.size() <= static_cast<size_t>(Console::kLineLimit), "a line longer than 126");
        for (char c : line) {
          auto byte = static_cast<uint8_t>(c);
          fuzz::Check(byte >= 32 && byte != 127, "a control character in the line");
        }
      }
      fuzz::CheckCursor(console.screen());
    }
  } catch (const BreakStop&) {
    fuzz::Check(keys.Exhausted() || keys.reads() > 0, "break before any key");
  }
  fuzz::CheckCursor(console.screen());
  return 0;
}
