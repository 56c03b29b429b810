// Text reaches the screen in runs of bytes, not one byte at a time, and what
// scrolls away before a wait is reckoned, not written. These tests hold the
// runs to the byte-by-byte way over random input and over the mixes that are
// hardest on the reckoning: every cell, the cursor, the bells and scrolls,
// the progress frames, Ch and the waits, with each set of scanning kernels
// this machine runs, forced in turn.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/colors.hpp"
#include "console/data_file.hpp"
#include "console/text_scan.hpp"
#include "reader/letter.hpp"
#include "support/keyboard.hpp"
#include "support/memory_drive.hpp"

namespace letter {
namespace {

using testing::MemoryDrive;

constexpr Place kHere{1, 2};

// Runs `check` once with each set of kernels, and puts back the set in use.
void WithEachKernels(const std::function<void()>& check) {
  const text_scan::Kernels& before = text_scan::Active();
  for (const text_scan::Kernels* kernels : text_scan::Runnable()) {
    SCOPED_TRACE(kernels->name);
    text_scan::Use(*kernels);
    check();
    if (::testing::Test::HasFatalFailure()) break;
  }
  text_scan::Use(before);
}

const uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// Lines of prose, some long enough to wrap, most ended by CR LF: long
// stretches of them scroll the screen with nothing but glyphs and line ends.
std::string Paragraph(std::mt19937& random) {
  std::string text;
  for (int lines = 20 + static_cast<int>(random() % 60); lines > 0; --lines) {
    const size_t length = random() % 8 == 0 ? 75 + random() % 200 : random() % 80;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>(random() % 5 == 0 ? ' ' : 'a' + random() % 26);
    text += random() % 10 == 0 ? "\r" : "\r\n";
  }
  return text;
}

// Text as a data file might hold it, with every byte that acts on the screen,
// alone and in long runs, line ends of each kind, long lines and, now and
// then, a Ctrl-Z.
std::string RandomText(std::mt19937& random, size_t length) {
  static const std::string kPieces[] = {"\r\n", "\r", "\n", "\b", "\a", "\t", std::string(1, '\0'), "\xB0", "\xDB",
                                        " ",    "\r\n\n", "\b\b\b", "\r\r\n", "\n\r"};
  static const char kActing[] = {'\a', '\b', '\n', '\r'};
  std::string text;
  while (text.size() < length) {
    switch (random() % 12) {
      case 0:
        text += kPieces[random() % std::size(kPieces)];
        break;
      case 1:  // a run past the end of the row, or exactly up to it
        text += std::string(random() % 2 == 0 ? 80 : 60 + random() % 200, static_cast<char>('a' + random() % 26));
        break;
      case 2:
        if (random() % 40 == 0) text += '\x1a';
        break;
      case 3:  // a run of one byte that acts, short or many screens long
        text += std::string(random() % 4 == 0 ? 1 + random() % 3000 : 1 + random() % 30, kActing[random() % 4]);
        break;
      case 4:
        if (random() % 3 == 0) text += Paragraph(random);
        break;
      default:
        for (int n = static_cast<int>(random() % 12); n > 0; --n) text += static_cast<char>('A' + random() % 58);
        break;
    }
  }
  text.resize(length);
  return text;
}

// Glyphs and backspaces in every arrangement the reckoning tells apart: a
// glyph with its backspace, a glyph that moves on, backspaces after no
// glyph, bells and lone line feeds inside pairs, runs of glyphs that reach
// the last column, long runs of pairs, now and then a line end.
std::string Pairs(std::mt19937& random, size_t length) {
  static const char* const kPieces[] = {"a\b", "b\b",   "ab\b",  "c",    "\b",    "\b\b", "\a",
                                        "\n",  "a\a\b", "a\n\b", "\a\b", "a\b\b", "\b\n", "x\by"};
  const int returns = static_cast<int>(random() % 3) * 40;  // one piece in so many ends a line, or none
  std::string text;
  while (text.size() < length) {
    const size_t piece = random() % (std::size(kPieces) + 2);
    if (returns > 0 && random() % returns == 0) {
      text += random() % 2 == 0 ? "\r" : "\r\n";
    } else if (piece == std::size(kPieces)) {
      text.append(1 + random() % 100, 'g');
    } else if (piece == std::size(kPieces) + 1) {
      for (int pairs = static_cast<int>(random() % 60); pairs >= 0; --pairs) text += "p\b";
    } else {
      text += kPieces[piece];
    }
  }
  text.resize(length);
  return text;
}

// A long stretch of one of the mixes that are hardest to reckon without
// writing cells: a glyph and a byte that acts in turn, lines ended by line
// feeds alone, and bytes of any value (no Ctrl-Z, which would end the file).
std::string Mix(std::mt19937& random, size_t length) {
  static const char* const kMixes[] = {"a\n", "a\a", "a\b", "ab\b", "\r\n\n", "a\b\b", "\b\n"};
  std::string text;
  switch (random() % 10) {
    case 0:
    case 1: {  // lines of prose ended the Unix way
      while (text.size() < length) {
        text.append(random() % 90, static_cast<char>('a' + random() % 26));
        text += '\n';
      }
      break;
    }
    case 2: {  // random bytes
      while (text.size() < length) {
        const char byte = static_cast<char>(random() % 256);
        text += byte == '\x1a' ? 'z' : byte;
      }
      break;
    }
    case 3:
      text = Pairs(random, length);
      break;
    default: {
      const std::string mix = kMixes[random() % std::size(kMixes)];
      while (text.size() < length) text += mix;
      break;
    }
  }
  text.resize(length);
  return text;
}

// Mostly short texts, now and then one longer than a console chunk or a
// look at what scrolls away, made of one of the hard mixes or of anything.
std::string RandomLines(std::mt19937& random, int round) {
  if (round % 25 == 0) return Mix(random, 130000 + random() % 150000) + RandomText(random, random() % 3000);
  if (round % 5 == 0) return Mix(random, 3000 + random() % 20000);
  if (round % 10 == 1) return RandomText(random, 20000 + random() % 50000);
  return RandomText(random, random() % 3000);
}

// A screen somewhere in the middle of its life: scrolled, written in several
// colours, the cursor anywhere.
Screen UsedScreen(std::mt19937& random) {
  Screen screen;
  screen.SetTextAttribute(static_cast<uint8_t>(random() % 256));
  screen.Clear();
  std::string text = RandomText(random, random() % 3000);
  for (char c : text) {
    if (random() % 50 == 0) screen.SetTextAttribute(static_cast<uint8_t>(random() % 256));
    screen.Put(static_cast<uint8_t>(c));
  }
  screen.MoveCursor(static_cast<int>(random() % Screen::kRows), static_cast<int>(random() % Screen::kColumns));
  return screen;
}

void ExpectSameScreen(const Screen& runs, const Screen& bytes, const std::string& what) {
  for (int row = 0; row < Screen::kRows; ++row) {
    for (int column = 0; column < Screen::kColumns; ++column) {
      ASSERT_EQ(runs.At(row, column), bytes.At(row, column)) << what << " at " << row << "," << column;
    }
  }
  EXPECT_EQ(runs.CursorRow(), bytes.CursorRow()) << what;
  EXPECT_EQ(runs.CursorColumn(), bytes.CursorColumn()) << what;
  EXPECT_EQ(runs.TextAttribute(), bytes.TextAttribute()) << what;
}

// The bells and scrolls since `runs_from` and `bytes_from`.
void ExpectSameCounts(const Screen& runs, const Screen& runs_from, const Screen& bytes, const Screen& bytes_from,
                      const std::string& what) {
  EXPECT_EQ(runs.Bells() - runs_from.Bells(), bytes.Bells() - bytes_from.Bells()) << what;
  EXPECT_EQ(runs.Scrolls() - runs_from.Scrolls(), bytes.Scrolls() - bytes_from.Scrolls()) << what;
}

// A text file's lines one byte at a time, as the viewers copy them: a
// carriage return, with the line feed right after it, is one line end.
void PutLinesByteByByte(Screen& screen, const std::string& text) {
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\r') {
      screen.Put(static_cast<uint8_t>(text[at]));
      continue;
    }
    screen.Put('\r');
    screen.Put('\n');
    if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
  }
}

TEST(Runs, PutLinesLandsAsItsBytesOneByOne) {
  WithEachKernels([] {
    std::mt19937 random(6);
    for (int round = 0; round < 400; ++round) {
      const Screen used = UsedScreen(random);
      std::string text = RandomLines(random, round);
      // Prose with nothing in it that acts but its line ends, over more
      // than a screen, so that what is told of it is used.
      if (round % 3 == 2) {
        text.clear();
        for (size_t length = 2000 + random() % 130000; text.size() < length;) text += Paragraph(random);
        text.resize(std::min<size_t>(text.size(), Console::kWritesPerShow - random() % 2));
        if (text.back() == '\r' && random() % 2 == 0) text.pop_back();
        // Or glyphs with no line end at all, one line from the cursor on.
        if (round % 6 == 5) {
          for (char& c : text) c = static_cast<char>('!' + random() % 90);
        }
      }
      Screen lines = used, bytes = used, told = used;
      lines.PutLines(Bytes(text), text.size());
      PutLinesByteByByte(bytes, text);
      const std::string what = "round " + std::to_string(round) + ", " + std::to_string(text.size()) + " bytes";
      ExpectSameScreen(lines, bytes, what);
      ExpectSameCounts(lines, used, bytes, used, what);
      // Told what the data file's scan finds of the same bytes.
      const text_scan::Lines found = text_scan::Active().find_lines(Bytes(text), text.size(), DosTextFile::kAllLines);
      if (found.length == text.size()) {
        told.PutLines(Bytes(text), text.size(), found.shape);
        ExpectSameScreen(told, bytes, what + ", told its shape");
        ExpectSameCounts(told, used, bytes, used, what + ", told its shape");
      }
      // What lies beyond the cells written stays blank when written again.
      for (Screen* screen : {&lines, &bytes}) screen->Put('x');
      ExpectSameScreen(lines, bytes, what + " after one more byte");
      if (::testing::Test::HasFatalFailure()) return;
    }
  });
}

// The mixes where a glyph and a backspace take turns, from every column:
// where the pair reaches the last column, the glyph wraps and the backspace
// stops at the start of the next row. The longer texts scroll many screens,
// so that the cursor's way through them is reckoned before what stays in
// sight is written.
TEST(Runs, GlyphsAndBackspacesLandAsTheirBytesFromEveryColumn) {
  WithEachKernels([] {
    for (const std::string pattern : {"a\b", "ab\b", "a\b\b", "\b\bab", "ab\bc\b\b", "a\b\n", "ab\b\a"}) {
      for (int repeats : {40, 3000}) {
        for (int column = 0; column < Screen::kColumns; ++column) {
          std::string text;
          for (int n = 0; n < repeats; ++n) text += pattern;
          text += "\r\n" + text;
          Screen lines, bytes;
          lines.MoveCursor(3, column);
          bytes.MoveCursor(3, column);
          lines.PutLines(Bytes(text), text.size());
          PutLinesByteByByte(bytes, text);
          const std::string what = pattern + " x " + std::to_string(repeats) + " from column " + std::to_string(column);
          ExpectSameScreen(lines, bytes, what);
          ExpectSameCounts(lines, Screen(), bytes, Screen(), what);
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  });
}

// Counts the frames the console offers, during writes and before waits.
class CountingDisplay : public Display {
 public:
  void PresentBeforeWait(const Screen&, Awaiting) override { ++waits; }
  void OfferProgress(const Screen&) override { ++progress; }
  int waits = 0;
  int progress = 0;
};

// However the text comes, the display is offered the screen once for every
// kWritesPerShow bytes of it, and never sees a screen the bytes one by one
// would not have left at that point.
TEST(Runs, WriteLinesOffersTheScreenOncePerChunk) {
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    testing::ScriptedKeyboard keys;
    CountingDisplay display;
    Console console(keys, display);
    Screen expected;
    size_t total = 0;
    int offers = 0;
    for (int n = static_cast<int>(random() % 8); n >= 0; --n) {
      const std::string text = RandomLines(random, static_cast<int>(random() % 100));
      console.WriteLines(Bytes(text), text.size());
      PutLinesByteByByte(expected, text);
      // Each write lands in chunks of kWritesPerShow bytes (a line end's
      // line feed along), and an offer follows each that fills the count.
      for (size_t at = 0; at < text.size();) {
        size_t chunk = std::min(text.size() - at, static_cast<size_t>(Console::kWritesPerShow));
        if (at + chunk < text.size() && text[at + chunk - 1] == '\r' && text[at + chunk] == '\n') ++chunk;
        at += chunk;
        total += chunk;
        if (total >= static_cast<size_t>(Console::kWritesPerShow)) {
          ++offers;
          total = 0;
        }
      }
    }
    ExpectSameScreen(console.screen(), expected, "round " + std::to_string(round));
    ExpectSameCounts(console.screen(), Screen(), expected, Screen(), "round " + std::to_string(round));
    EXPECT_EQ(display.progress, offers) << "round " << round;
  }
}

// The console writes a long text in chunks; a chunk that would end between
// a carriage return and its line feed takes the line feed along.
TEST(Runs, WriteLinesKeepsALineEndWholeAcrossChunks) {
  const size_t chunk = Console::kWritesPerShow;
  for (size_t before : {size_t{0}, size_t{1}, size_t{1000}}) {
    for (size_t cr : {chunk - 2, chunk - 1, chunk, chunk + 1}) {
      std::string text(cr, 'x');
      text += "\r\nafter\r\n";
      testing::ScriptedKeyboard keys;
      CountingDisplay display;
      Console console(keys, display);
      Screen expected;
      const std::string lead(before, 'y');
      console.WriteLines(Bytes(lead), lead.size());
      console.WriteLines(Bytes(text), text.size());
      PutLinesByteByByte(expected, lead + text);
      const std::string what = "before " + std::to_string(before) + ", CR at " + std::to_string(cr);
      ExpectSameScreen(console.screen(), expected, what);
      ExpectSameCounts(console.screen(), Screen(), expected, Screen(), what);
      EXPECT_EQ(display.progress, 1) << before << " " << cr;
    }
  }
}

TEST(Runs, ABreakIsNoticedBeforeARun) {
  testing::ScriptedKeyboard keys;
  CountingDisplay display;
  Console console(keys, display);
  volatile std::sig_atomic_t flag = SIGINT;
  console.WatchInterrupts(&flag);
  const uint8_t text[] = {'a', 'b'};
  EXPECT_THROW(console.WriteLines(text, sizeof text), BreakStop);
  EXPECT_EQ(RowText(console.screen(), 0), "^C");
}

// Keys from a script, and a copy of the screen each time one is read.
class SnapshotKeyboard : public testing::ScriptedKeyboard {
 public:
  using ScriptedKeyboard::ScriptedKeyboard;
  Key ReadKey() override {
    if (screen != nullptr) shots.push_back(*screen);
    return ScriptedKeyboard::ReadKey();
  }
  const Screen* screen = nullptr;
  std::vector<Screen> shots;
};

// What the viewers did when they copied one character at a time through Ch:
// the screen at each wait and the last character copied.
struct Copied {
  std::vector<Screen> shots;
  uint8_t ch;
};

Copied CopyByteByByte(MemoryDrive& drive, uint8_t attribute, bool paged) {
  SnapshotKeyboard keys(std::string(100000, '\r'));
  CountingDisplay display;
  Console console(keys, display, attribute);
  keys.screen = &console.screen();
  console.ClearScreen();
  DosTextFile file(drive);
  file.Open("a:\\T.DAT", kHere);
  uint8_t ch = 0;
  auto copy_line = [&] {
    while (!file.AtEndOfLine(kHere)) {
      ch = file.ReadChar(kHere);
      console.WriteChar(ch);
    }
    file.SkipLine(kHere);
    console.WriteLine();
  };
  if (paged) {
    while (!file.AtEndOfFile(kHere)) {
      for (int line = 1; line <= 23; ++line) copy_line();
      console.WaitForEnter();
    }
  } else {
    while (!file.AtEndOfFile(kHere)) copy_line();
  }
  console.WaitForEnter();  // the wait that follows the view
  return {keys.shots, ch};
}

// Through the whole letter: a Deep Thoughts page (whole) and a poem (paged,
// so with waits inside the view).
TEST(Runs, TheViewersEndAsCopyingThroughChByteByByte) {
  constexpr size_t kBuffer = DosTextFile::kBufferSize;
  constexpr size_t kChunk = Console::kWritesPerShow;
  const struct {
    std::string name, keys;
    bool paged;
  } views[] = {{"dt1.dat", "2\r1\r1\r", false}, {"just.dat", "3\r1\r2\r", true}};
  WithEachKernels([&] {
    std::mt19937 random(9);
    for (int round = 0; round < 40; ++round) {
      for (const auto& view : views) {
        std::string content = RandomText(random, round % 8 == 0 ? 40000 + random() % 80000 : random() % 4000);
        // Line ends astride the edge of the file's buffer and of the
        // console's chunks, and files that end in each way a line can end.
        if (round == 1) content = std::string(kBuffer - 1, 'x') + "\r\n" + std::string(kChunk - 1, 'y') + "\r\nz\r";
        if (round == 2) content = std::string(kBuffer - 2, 'x') + "\r\n\r\n" + RandomText(random, 3000) + "\n";
        if (round == 3) content = std::string(kBuffer - 1, 'x') + "\r\rend";
        if (round == 4) content = "\r\n\r\n";
        // Runs of one byte over several buffers.
        if (round == 5) content = std::string(3 * kBuffer + 5, '\r');
        if (round == 6) content = std::string(2 * kBuffer + 7, '\n') + "x";
        if (round == 7) content = "ab" + std::string(kBuffer + 3, '\b') + "c" + std::string(kBuffer, '\a');
        if (round == 9) content = std::string(kBuffer - 1, 'x') + std::string(50, '\r') + "\n";
        // The hard mixes, over more than a read in a plain view, and over
        // many waits in a paged one.
        if (round >= 10 && round % 4 == 2) {
          content = Mix(random, view.paged ? 20000 + random() % 20000 : kBuffer + random() % (2 * kBuffer));
        }
        // Prose over several reads, its lines astride their edges.
        if (round >= 10 && round % 4 == 3) {
          content.clear();
          for (size_t length = view.paged ? 20000 : kBuffer + random() % (2 * kBuffer); content.size() < length;) {
            content += Paragraph(random);
          }
        }
        MemoryDrive drive;
        drive.Add(view.name, content);
        MemoryDrive reference_drive;
        reference_drive.Add("T.DAT", content);

        const std::string before = "\r\r\r" + view.keys;
        // The view is cleared and written in the colour its list left, White.
        Copied expected = CopyByteByByte(reference_drive, White, view.paged);
        // One Enter for each wait; the keys run out at the list shown next.
        SnapshotKeyboard keys(before + std::string(expected.shots.size(), '\r'));
        CountingDisplay display;
        Console console(keys, display);
        keys.screen = &console.screen();
        Letter letter(console, drive);
        try {
          letter.Run();
        } catch (const BreakStop&) {
          // The keys ran out at a later menu.
        }
        const std::string what = view.name + " round " + std::to_string(round);
        ASSERT_EQ(keys.shots.size(), before.size() + expected.shots.size() + 1) << what;
        for (size_t wait = 0; wait < expected.shots.size(); ++wait) {
          const Screen& shown = keys.shots[before.size() + wait];
          ExpectSameScreen(shown, expected.shots[wait], what + " wait " + std::to_string(wait));
          if (wait > 0) {
            ExpectSameCounts(shown, keys.shots[before.size() + wait - 1], expected.shots[wait],
                             expected.shots[wait - 1], what + " from wait " + std::to_string(wait - 1));
          }
        }
        EXPECT_EQ(letter.globals().Ch, expected.ch) << what;
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  });
}

// Each kernel against a plain loop that answers the same question, over
// bytes thick with those that act, at every length up to a few blocks and
// at every offset into a vector.
bool ActsOnScreen(uint8_t byte) { return byte == '\a' || byte == '\b' || byte == '\n' || byte == '\r'; }

text_scan::Motion MotionOneByOne(const uint8_t* bytes, size_t count, int column,
                                 std::vector<text_scan::Checkpoint>* checkpoints);

// Lines are plain where nothing in them acts but their line ends; what they
// wrap is what their rows, written from column 0, are beyond those.
text_scan::Lines FindLinesOneByOne(const uint8_t* bytes, size_t count, size_t limit) {
  text_scan::Lines lines{count, count, false, {}};
  for (size_t at = 0; at < count; ++at) {
    if (bytes[at] == kCtrlZ) {
      lines = {at, lines.last_character, true, {false, lines.shape.ends, 0, 0}};
      break;
    }
    if (bytes[at] == '\r') {
      if (++lines.shape.ends == limit) {
        const size_t end = at + 1 < count && bytes[at + 1] == '\n' ? at + 2 : at + 1;
        lines = {end, lines.last_character, false, {false, lines.shape.ends, 0, 0}};
        break;
      }
    } else if (bytes[at] != '\n' || at == 0 || bytes[at - 1] != '\r') {
      lines.last_character = at;
    }
  }
  lines.shape.plain = true;
  for (size_t at = 0; at < lines.length; ++at) {
    const uint8_t byte = bytes[at];
    if (byte == '\a' || byte == '\b') lines.shape.plain = false;
    if (byte == '\n' && (at == 0 || bytes[at - 1] != '\r')) ++lines.shape.feeds;
  }
  if (lines.shape.plain) {
    std::vector<text_scan::Checkpoint> checkpoints;
    lines.shape.wraps =
        MotionOneByOne(bytes, lines.length, 0, &checkpoints).rows - lines.shape.ends - lines.shape.feeds;
  }
  return lines;
}

// The cursor's way through the bytes on a screen of its own, one byte at a
// time, with where it stood at every checkpoint.
text_scan::Motion MotionOneByOne(const uint8_t* bytes, size_t count, int column,
                                 std::vector<text_scan::Checkpoint>* checkpoints) {
  Screen screen;
  screen.MoveCursor(0, column);
  auto at_cursor = [&] {
    return text_scan::Checkpoint{static_cast<uint32_t>(screen.Scrolls() + static_cast<uint64_t>(screen.CursorRow())),
                                 static_cast<uint32_t>(screen.Bells()), static_cast<uint8_t>(screen.CursorColumn())};
  };
  bool after_return = false;
  for (size_t at = 0; at < count; ++at) {
    if (at % text_scan::kCheckpointBytes == 0) checkpoints->push_back(at_cursor());
    const bool fed = after_return && bytes[at] == '\n';
    after_return = bytes[at] == '\r';
    if (fed) continue;
    screen.Put(bytes[at]);
    if (after_return) screen.Put('\n');
  }
  checkpoints->push_back(at_cursor());
  return {checkpoints->back().rows, screen.CursorColumn(), screen.Bells()};
}

void ExpectSameMotion(const text_scan::Kernels& scan, const uint8_t* bytes, size_t count, int column,
                      const std::string& what) {
  const size_t every = text_scan::kCheckpointBytes;
  std::vector<text_scan::Checkpoint> checkpoints((count + every - 1) / every + 1), expected_checkpoints;
  const text_scan::Motion motion = scan.cursor_motion(bytes, count, column, checkpoints.data());
  const text_scan::Motion expected = MotionOneByOne(bytes, count, column, &expected_checkpoints);
  EXPECT_EQ(motion.rows, expected.rows) << what << " from column " << column;
  EXPECT_EQ(motion.column, expected.column) << what << " from column " << column;
  EXPECT_EQ(motion.bells, expected.bells) << what << " from column " << column;
  for (size_t i = 0; i < checkpoints.size(); ++i) {
    EXPECT_EQ(checkpoints[i].rows, expected_checkpoints[i].rows) << what << " checkpoint " << i;
    EXPECT_EQ(checkpoints[i].bells, expected_checkpoints[i].bells) << what << " checkpoint " << i;
    EXPECT_EQ(checkpoints[i].column, expected_checkpoints[i].column) << what << " checkpoint " << i;
  }
}

TEST(Runs, EveryKernelAnswersAsAPlainLoop) {
  WithEachKernels([] {
    const text_scan::Kernels& scan = text_scan::Active();
    std::mt19937 random(10);
    for (int round = 0; round < 3000; ++round) {
      // Few kinds of bytes, so that runs, lines, long lines and backspaces
      // that do and do not take a glyph back all occur.
      static const char* const kAlphabet[] = {"\r\n", "\r\nab", "\r\n\a\b", "aaaaaab", "\r",
                                              "a\b",   "ab\b\n", "\x1a\r\na", "a\a\n", "\b\b\ra"};
      const std::string alphabet = kAlphabet[round % std::size(kAlphabet)];
      std::string block(8 + random() % 700, ' ');
      for (char& c : block) c = random() % 3 == 0 ? 'g' : alphabet[random() % alphabet.size()];
      if (round % 7 == 0) block.insert(random() % block.size(), std::string(80 + random() % 100, 'w'));
      // Line ends only, over several blocks, after the last character.
      if (round % 7 == 1) {
        block.resize(random() % 4);
        for (int ends = static_cast<int>(random() % 150); ends > 0; --ends) block += random() % 4 == 0 ? "\r" : "\r\n";
        if (block.empty()) block = "\r";
      }
      // Glyph-and-backspace pairs over several blocks, broken somewhere.
      if (round % 7 == 2) {
        block.clear();
        for (int pairs = static_cast<int>(random() % 200); pairs >= 0; --pairs) {
          block += static_cast<char>('a' + random() % 26);
          block += '\b';
        }
        block[random() % block.size()] = "\a\b\n\rq"[random() % 5];
      }
      // Lines of prose around the width of the screen, now and then one
      // that is not plain.
      if (round % 7 == 3) {
        block.clear();
        for (int lines = static_cast<int>(random() % 12); lines >= 0; --lines) {
          block += std::string(random() % 12 == 0 ? random() % 300 : 60 + random() % 25, 'p');
          block += random() % 8 == 0 ? "\r" : "\r\n";
        }
        if (random() % 3 == 0) block[random() % block.size()] = "\a\b\n\x1a"[random() % 4];
      }
      const size_t offset = random() % 40;
      const std::string padded = std::string(offset, '\r') + block;
      const uint8_t* bytes = Bytes(padded) + offset;
      const size_t count = block.size();
      const std::string what = "round " + std::to_string(round);

      size_t first_act = 0;
      while (first_act < count && !ActsOnScreen(bytes[first_act])) ++first_act;
      EXPECT_EQ(scan.find_act(bytes, count), first_act) << what;

      const size_t fit = 1 + random() % count;
      std::vector<uint8_t> glyphs(fit + text_scan::kStoreSlack + 16, 0xEE), attributes(glyphs.size(), 0xEE);
      const size_t copied = scan.copy_glyphs(bytes, count, fit, glyphs.data(), attributes.data(), 0x1F);
      ASSERT_EQ(copied, std::min(first_act, fit)) << what;
      for (size_t i = 0; i < copied; ++i) {
        ASSERT_EQ(glyphs[i], bytes[i]) << what;
        ASSERT_EQ(attributes[i], 0x1F) << what;
      }
      for (size_t i = fit + text_scan::kStoreSlack; i < glyphs.size(); ++i) {
        ASSERT_EQ(glyphs[i], 0xEE) << what << ": stored past the slack";
        ASSERT_EQ(attributes[i], 0xEE) << what << ": stored past the slack";
      }

      const size_t from = round % 7 == 2 ? std::min<size_t>(random() % 4, count - 1) : random() % count;
      size_t run = 1;
      while (from + run < count && bytes[from + run] == bytes[from]) ++run;
      EXPECT_EQ(scan.run_length(bytes + from, count - from), run) << what;

      size_t pairs = 0;
      while (pairs + 1 < count - from && bytes[from + pairs + 1] == '\b' && !ActsOnScreen(bytes[from + pairs])) {
        pairs += 2;
      }
      EXPECT_EQ(scan.pair_run(bytes + from, count - from), pairs) << what;

      const size_t limit = random() % 4 == 0 ? static_cast<size_t>(-1) : 1 + random() % 30;
      const text_scan::Lines lines = scan.find_lines(bytes, count, limit);
      const text_scan::Lines expected_lines = FindLinesOneByOne(bytes, count, limit);
      EXPECT_EQ(lines.length, expected_lines.length) << what << " limit " << limit;
      EXPECT_EQ(lines.shape.ends, expected_lines.shape.ends) << what << " limit " << limit;
      EXPECT_EQ(lines.ended, expected_lines.ended) << what << " limit " << limit;
      EXPECT_EQ(lines.shape.plain, expected_lines.shape.plain) << what << " limit " << limit;
      if (lines.shape.plain) {
        EXPECT_EQ(lines.shape.feeds, expected_lines.shape.feeds) << what << " limit " << limit;
        EXPECT_EQ(lines.shape.wraps, expected_lines.shape.wraps) << what << " limit " << limit;
      }
      EXPECT_EQ(lines.last_character < lines.length, expected_lines.last_character < expected_lines.length) << what;
      if (expected_lines.last_character < expected_lines.length) {
        EXPECT_EQ(lines.last_character, expected_lines.last_character) << what << " limit " << limit;
      }

      const uint8_t sought = "\r\na"[round % 3];
      const size_t nth = 1 + random() % 40;
      size_t last = count;
      for (size_t at = count, seen = 0; at-- > 0;) {
        if (bytes[at] == sought && ++seen == nth) {
          last = at;
          break;
        }
      }
      EXPECT_EQ(scan.find_last(bytes, count, sought, nth), last) << what << " nth " << nth;

      ExpectSameMotion(scan, bytes, count, static_cast<int>(random() % Screen::kColumns), what);
      if (::testing::Test::HasFailure()) return;
    }
  });
}

// The cursor's way where glyphs and backspaces mix, reckoned from masks:
// pairs that reach the last column from every column and at every place in
// a block, backspaces that meet column 0, and the random arrangements of
// Pairs, from any column.
TEST(Runs, TheCursorsWayThroughGlyphsAndBackspacesAnswersAsAPlainLoop) {
  WithEachKernels([] {
    const text_scan::Kernels& scan = text_scan::Active();
    for (const std::string pattern : {"a\b", "ab\b", "abc\b", "a\b\b", "\bab", "a\a\b", "a\b\n", "ab\b\r"}) {
      for (size_t lead = 0; lead < 64; lead += 7) {
        std::string text(lead, 'g');
        while (text.size() < 700) text += pattern;
        for (int column = 0; column < Screen::kColumns; ++column) {
          ExpectSameMotion(scan, Bytes(text), text.size(), column, pattern + " after " + std::to_string(lead));
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
      const std::string text = Pairs(random, 1 + random() % 1500);
      ExpectSameMotion(scan, Bytes(text), text.size(), static_cast<int>(random() % Screen::kColumns),
                       "round " + std::to_string(round));
      if (::testing::Test::HasFailure()) return;
    }
  });
}

}  // namespace
}  // namespace letter
