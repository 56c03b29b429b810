// What the benchmarks run the letter with: the tests' stand-ins (keys from a
// script, a display that only counts, drive A in memory) and text that reads
// like the letter's own stories.
#pragma once

#include <random>
#include <string>
#include <string_view>

#include "support/display.hpp"
#include "support/keyboard.hpp"
#include "support/memory_drive.hpp"

namespace letter::bench {

using testing::MemoryDrive;
using testing::RecordingDisplay;
using testing::ScriptedKeyboard;

// Prose in DOS lines wrapped at 79 columns, paragraphs parted by an empty line.
inline std::string Prose(size_t bytes) {
  static const char* const kWords[] = {"the",   "a",     "and",    "of",     "to",    "in",   "was",    "paper",
                                       "route", "bike",  "pool",   "little", "would", "their", "brownie", "when",
                                       "there", "letter", "people", "climbing", "notes", "after", "water", "first"};
  std::mt19937 random(6);
  std::string text, line;
  while (text.size() < bytes) {
    for (int words = 20 + static_cast<int>(random() % 140); words > 0; --words) {
      std::string_view word = kWords[random() % std::size(kWords)];
      if (!line.empty() && line.size() + 1 + word.size() > 79) {
        text += line + "\r\n";
        line.clear();
      }
      if (!line.empty()) line += ' ';
      line += word;
    }
    text += line + ".\r\n\r\n";
    line.clear();
  }
  text.resize(bytes);
  return text;
}

}  // namespace letter::bench
