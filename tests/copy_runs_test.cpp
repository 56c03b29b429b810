// Text reaches the screen in runs of bytes, not one byte at a time. These
// tests hold the runs to the byte-by-byte way over random input: every cell,
// the cursor, the bells and scrolls, the progress frames, Ch and the waits.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/colors.hpp"
#include "console/data_file.hpp"
#include "reader/letter.hpp"
#include "support/keyboard.hpp"
#include "support/memory_drive.hpp"

namespace letter {
namespace {

using testing::MemoryDrive;

constexpr Place kHere{1, 2};

// Text as a data file might hold it, with every byte that acts on the screen,
// line ends of each kind, long lines and, now and then, a Ctrl-Z.
std::string RandomText(std::mt19937& random, size_t length) {
  static const std::string kPieces[] = {"\r\n", "\r", "\n", "\b", "\a", "\t", std::string(1, '\0'), "\xB0", "\xDB",
                                        " ",    "\r\n\n", "\b\b\b"};
  std::string text;
  while (text.size() < length) {
    switch (random() % 10) {
      case 0:
        text += kPieces[random() % std::size(kPieces)];
        break;
      case 1:  // a run past the end of the row, or exactly up to it
        text += std::string(random() % 2 == 0 ? 80 : 60 + random() % 200, static_cast<char>('a' + random() % 26));
        break;
      case 2:
        if (random() % 40 == 0) text += '\x1a';
        break;
      default:
        for (int n = static_cast<int>(random() % 12); n > 0; --n) text += static_cast<char>('A' + random() % 58);
        break;
    }
  }
  text.resize(length);
  return text;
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

TEST(Runs, PutRunLandsAsPutByteByByte) {
  std::mt19937 random(6);
  for (int round = 0; round < 400; ++round) {
    Screen runs = UsedScreen(random);
    Screen bytes = runs;
    std::string text = RandomText(random, random() % 600);
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t done = 0; done < text.size();) {
      done += runs.PutRun(data + done, text.size() - done);
      if (done == text.size()) break;
      // A run stops only before a carriage return with no line feed after it.
      ASSERT_EQ(text[done], '\r');
      ASSERT_TRUE(done + 1 == text.size() || text[done + 1] != '\n');
      runs.Put(data[done++]);
    }
    for (uint8_t c : text) bytes.Put(c);
    ExpectSameScreen(runs, bytes, "round " + std::to_string(round));
    EXPECT_EQ(runs.Bells(), bytes.Bells());
    EXPECT_EQ(runs.Scrolls(), bytes.Scrolls());
    // What lies beyond the cells written stays blank when written again.
    runs.Put('x');
    bytes.Put('x');
    ExpectSameScreen(runs, bytes, "round " + std::to_string(round) + " after one more byte");
  }
}

// Counts the frames the console offers, during writes and before waits.
class CountingDisplay : public Display {
 public:
  void PresentBeforeWait(const Screen&, Awaiting) override { ++waits; }
  void OfferProgress(const Screen&) override { ++progress; }
  int waits = 0;
  int progress = 0;
};

TEST(Runs, WriteRunOffersTheScreenAsOftenAsWriteChar) {
  std::mt19937 random(7);
  for (int round = 0; round < 100; ++round) {
    testing::ScriptedKeyboard keys;
    CountingDisplay runs_display, bytes_display;
    Console runs(keys, runs_display), bytes(keys, bytes_display);
    std::vector<std::string> texts;
    for (int n = static_cast<int>(random() % 8); n >= 0; --n) texts.push_back(RandomText(random, random() % 5000));
    for (const std::string& text : texts) {
      const auto* data = reinterpret_cast<const uint8_t*>(text.data());
      for (size_t done = 0; done < text.size();) {
        done += runs.WriteRun(data + done, text.size() - done);
        if (done < text.size()) runs.WriteChar(data[done++]);
      }
      for (char c : text) bytes.WriteChar(static_cast<uint8_t>(c));
    }
    ExpectSameScreen(runs.screen(), bytes.screen(), "round " + std::to_string(round));
    EXPECT_EQ(runs_display.progress, bytes_display.progress) << "round " << round;
  }
}

TEST(Runs, ABreakIsNoticedBeforeARun) {
  testing::ScriptedKeyboard keys;
  CountingDisplay display;
  Console console(keys, display);
  volatile std::sig_atomic_t flag = SIGINT;
  console.WatchInterrupts(&flag);
  const uint8_t text[] = {'a', 'b'};
  EXPECT_THROW(console.WriteRun(text, sizeof text), BreakStop);
  EXPECT_EQ(RowText(console.screen(), 0), "^C");
}

TEST(Runs, ReadRunHandsOutWhatReadCharWould) {
  std::mt19937 random(8);
  for (int round = 0; round < 60; ++round) {
    std::string content = RandomText(random, round % 10 == 0 ? 70000 + random() % 30000 : random() % 3000);
    // Line ends astride the buffer's edge.
    if (round % 10 == 1) content = std::string(32767, 'x') + "\r\n" + RandomText(random, 100);
    if (round % 10 == 2) content = std::string(32768, 'x') + "\r\nend";
    MemoryDrive drive;
    drive.Add("T.DAT", content);
    DosTextFile runs(drive), chars(drive);
    runs.Open("a:\\T.DAT", kHere);
    chars.Open("a:\\T.DAT", kHere);
    std::string by_runs, by_chars;
    while (!runs.AtEndOfFile(kHere)) {
      for (auto run = runs.ReadRun(kHere); !run.empty(); run = runs.ReadRun(kHere)) by_runs.append(run.begin(), run.end());
      runs.SkipLine(kHere);
      by_runs += '|';
    }
    while (!chars.AtEndOfFile(kHere)) {
      while (!chars.AtEndOfLine(kHere)) by_chars += static_cast<char>(chars.ReadChar(kHere));
      chars.SkipLine(kHere);
      by_chars += '|';
    }
    ASSERT_EQ(by_runs, by_chars) << "round " << round;
    EXPECT_EQ(runs.ReadChar(kHere), kCtrlZ);
  }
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

// Through the whole letter: a Deep Thoughts page (whole) and a poem (paged).
TEST(Runs, TheViewersEndAsCopyingThroughChByteByByte) {
  const struct {
    std::string name, keys;
    bool paged;
  } views[] = {{"dt1.dat", "2\r1\r1\r", false}, {"just.dat", "3\r1\r2\r", true}};
  std::mt19937 random(9);
  for (int round = 0; round < 40; ++round) {
    for (const auto& view : views) {
      std::string content = RandomText(random, round % 8 == 0 ? 40000 + random() % 40000 : random() % 4000);
      // Line ends astride the edge of the file's buffer and of the console's
      // chunks, and files that end in each way a line can end.
      if (round == 1) content = std::string(32767, 'x') + "\r\n" + std::string(2047, 'y') + "\r\nz\r";
      if (round == 2) content = std::string(32766, 'x') + "\r\n\r\n" + RandomText(random, 3000) + "\n";
      if (round == 3) content = std::string(32767, 'x') + "\r\rend";
      if (round == 4) content = "\r\n\r\n";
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
        ExpectSameScreen(keys.shots[before.size() + wait], expected.shots[wait], what + " wait " + std::to_string(wait));
      }
      EXPECT_EQ(letter.globals().Ch, expected.ch) << what;
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace letter
