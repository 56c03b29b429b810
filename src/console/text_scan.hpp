// Looks at text many bytes at a time, in the widest vectors the machine has.
//
// The screen and the data file ask these few questions of long stretches of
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
inline constexpr size_t kStoreSlack = 64;

// What a scan of lines found of them, for whoever counts or writes them.
struct Shape {
  // Nothing in them acts but carriage returns and line feeds: no bell and
  // no backspace. Written from column 0, such lines move the cursor down
  // once for each carriage return, once for each line feed that is not
  // right after one (`feeds`), which leaves the column, and once for every
  // 80 glyphs from one carriage return to the next (`wraps`); both counted
  // only while the lines are plain.
  bool plain = false;
  size_t ends = 0;  // how many carriage returns end lines among them, plain or not
  size_t feeds = 0;
  size_t wraps = 0;
};

// What a data file's next lines are (see Kernels::find_lines).
struct Lines {
  size_t length;          // how many bytes they take, line ends included
  size_t last_character;  // the last byte that is not part of a line end; `length` or more when none is
  bool ended;             // a Ctrl-Z stops them: the text ends there
  Shape shape;
};

// What bytes do to the cursor, without the cells (see Kernels::cursor_motion).
struct Motion {
  uint64_t rows;  // rows moved down: one per line end, lone line feed and wrap
  int column;     // the cursor's column after them
  uint64_t bells;
};

// Where the cursor stood before every kCheckpointBytes bytes of a motion,
// counted from its start: often enough that what is written from one costs
// little, seldom enough that keeping them costs less.
inline constexpr size_t kCheckpointBytes = 256;
struct Checkpoint {
  uint32_t rows;
  uint32_t bells;
  uint8_t column;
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
  // How many of the `count` bytes, from the first on, are pairs of a glyph
  // (a byte that does not act) and a backspace; an even number.
  size_t (*pair_run)(const uint8_t* bytes, size_t count);
  // The lines of a text file among `count` bytes, as far as the `limit`th
  // carriage return (with the line feed right after it, if there is one) or
  // the first Ctrl-Z, whichever comes first. A line feed right after a
  // carriage return is part of its line end; the first byte is taken to
  // follow none.
  Lines (*find_lines)(const uint8_t* bytes, size_t count, size_t limit);
  // Where the `nth` `byte` counted back from the end is among `count` (the
  // last is the first); `count` when there are fewer.
  size_t (*find_last)(const uint8_t* bytes, size_t count, uint8_t byte, size_t nth);
  // What writing `count` bytes of a text file's lines does to a cursor that
  // starts in `column` of an 80-column screen, as Screen::PutLines writes
  // them, cells apart: every carriage return a line end (with the line feed
  // right after it), a lone line feed a row down, a backspace a column back,
  // a bell a ring. `checkpoints` takes (count + kCheckpointBytes - 1) /
  // kCheckpointBytes + 1 entries: where the cursor stood before each
  // kCheckpointBytes bytes, and after the last.
  Motion (*cursor_motion)(const uint8_t* bytes, size_t count, int column, Checkpoint* checkpoints);
};

// The kernels in use: the widest this machine runs, unless a test chose.
const Kernels& Active();
// Every set of kernels this machine runs, narrowest first.
std::vector<const Kernels*> Runnable();
// Makes `kernels` the ones in use, for tests and benchmarks that compare them.
void Use(const Kernels& kernels);

}  // namespace letter::text_scan
