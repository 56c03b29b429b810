// The viewers over any file contents: a quotes range shown in pages and a
// story shown whole. The page waits must be the pages the file's line ends
// give, the cursor must stay on the screen, and the file is read through
// the data file's fixed buffer whatever its size.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "reader/program.hpp"
#include "support/keyboard.hpp"
#include "support/memory_drive.hpp"

using namespace letter;

namespace {

// The lines the viewers copy, counted from the bytes alone: a carriage
// return ends a line and takes one line feed after it along; a Ctrl-Z or
// the end of the bytes ends the file.
size_t CountLines(const std::string& content) {
  size_t end = content.find('\x1a');
  if (end == std::string::npos) end = content.size();
  size_t lines = 0;
  size_t position = 0;
  while (position < end) {
    size_t cr = content.find('\r', position);
    if (cr == std::string::npos || cr >= end) {
      ++lines;
      break;
    }
    ++lines;
    position = cr + 1;
    if (position < end && content[position] == '\n') ++position;
  }
  return lines;
}

Ending Run(const std::string& typed, const std::string& name, const std::string& content, long* waits) {
  testing::MemoryDrive drive;
  drive.Add(name, content);
  testing::ScriptedKeyboard keys(typed);
  fuzz::CheckingDisplay display;
  Console console(keys, display);
  Ending ending = RunProgram(console, drive);
  fuzz::CheckCursor(console.screen());
  fuzz::Check(keys.Exhausted(), "keys left over");
  fuzz::Check(drive.open_files() <= 1, "more than one data file open");
  *waits = display.waits();
  return ending;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  const size_t pages = (CountLines(content) + 22) / 23;

  // Every page wait is answered with a line that is not a number: one wait
  // too few and the quotes menu reads it and stops with error 106, one too
  // many and the wait takes the 100 that leaves.
  std::string typed = "\r\r\r4\r1\r";
  for (size_t page = 0; page < pages; ++page) typed += "x\r";
  typed += "100\r99\r";
  long waits = 0;
  Ending paged = Run(typed, "AC.dat", content, &waits);
  fuzz::Check(paged.exit_code == 0, "the paged view did not wait once per page");
  // Three introduction footers, the main menu twice, the quotes menu once,
  // and a key read for every character typed at them.
  fuzz::Check(waits == static_cast<long>(typed.size()), "a key read that was not asked for");

  // A story has no waits of its own: the footer takes the one Enter.
  Ending plain = Run("\r\r\r1\r1\r\r99\r", "newspapr.dat", content, &waits);
  fuzz::Check(plain.exit_code == 0, "the plain view waited");
  return 0;
}
