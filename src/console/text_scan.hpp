// Looks at text many bytes at a time, in the widest vectors the machine has.
//
// The screen and the viewers ask these few questions of long stretches of
// text; everything they decide from the answers is theirs. The same questions
// are answered by several sets of kernels, one per width of vector, and the
// widest one this processor runs is chosen when the program starts, so one
// binary runs on every machine of its kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace letter::text_scan {

// How far past the cells it fills CopyGlyphs may store: one vector.
inline constexpr size_t kStoreSlack = 32;

// What a stretch of plain lines does to the cursor (see Kernels::plain_lines).
struct Plain {
  size_t length;  // how many bytes are plain
  uint64_t rows;  // rows the cursor moves down: one per line end, one per wrap
  int column;     // the cursor's column after them
};

struct Kernels {
  const char* name;
  // Copies the glyphs before the first byte that acts (bell, backspace, line
  // feed, carriage return), at most `fit` of them, and returns how many.
  // `available` >= `fit` bytes may be read. Whole vectors are stored, so up
  // to kStoreSlack cells past those copied may be overwritten.
  size_t (*copy_glyphs)(const uint8_t* bytes, size_t available, size_t fit, uint8_t* glyphs, uint8_t* attributes,
                        uint8_t attribute);
  // Where the first byte that acts is among `count`; `count` when none does.
  size_t (*find_act)(const uint8_t* bytes, size_t count);
  // How many of the `count` bytes, from the first on, equal the first.
  size_t (*run_length)(const uint8_t* bytes, size_t count);
  // The index after the occurrence of `mark` that has exactly `after` more
  // occurrences behind it; 0 when there are not that many.
  size_t (*after_last)(const uint8_t* bytes, size_t count, uint8_t mark, size_t after);
  // The index after the `nth` occurrence of `mark` (from 1), or `count` when
  // there are fewer; `*found` says how many were met up to that index.
  size_t (*after_nth)(const uint8_t* bytes, size_t count, uint8_t mark, size_t nth, size_t* found);
  // How far the bytes are lines of a text file with nothing but glyphs and
  // line ends in them (a carriage return, with the line feed right after it
  // if one is there), and where they would leave a cursor that starts in
  // `column` of an 80-column screen: what writing them comes to, apart from
  // the cells.
  Plain (*plain_lines)(const uint8_t* bytes, size_t count, int column);
  // The index of the last byte that is not part of a text file's line end
  // (a carriage return, or a line feed right after one); `count` when all
  // are.
  size_t (*last_character)(const uint8_t* bytes, size_t count);
};

// The kernels in use: the widest this machine runs, unless a test chose.
const Kernels& Active();
// Every set of kernels this machine runs, narrowest first.
std::vector<const Kernels*> Runnable();
// Makes `kernels` the ones in use, for tests and benchmarks that compare them.
void Use(const Kernels& kernels);

}  // namespace letter::text_scan
