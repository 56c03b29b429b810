#include "terminal/tty_display.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/colors.hpp"
#include "console/cp437.hpp"

namespace letter {
namespace {

// Just enough of an ANSI terminal to replay what the display sends: cursor
// moves, clears, the colours and blink of SGR, and UTF-8 text.
class ReplayTerminal {
 public:
  struct Glyph {
    char32_t ch = ' ';
    int foreground = -1;  // 256-colour index, -1 the default
    int background = -1;
    bool blink = false;
    bool dim = false;
    bool underline = false;
  };

  ReplayTerminal(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows * columns)) {}

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "only CSI is expected";
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
        ASSERT_LT(end, bytes.size());
        Csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else if (b == 0x07) {
        ++bells;
        ++i;
      } else if (b == '\r') {
        column = 0;
        ++i;
      } else if (b == '\n') {
        // A line feed on the scroll region's last row scrolls the region;
        // the row that comes in takes the pen's background.
        if (row == bottom_) {
          for (int r = top_; r < bottom_; ++r) {
            for (int c = 0; c < columns_; ++c) cells_[Index(r, c)] = cells_[Index(r + 1, c)];
          }
          for (int c = 0; c < columns_; ++c) cells_[Index(bottom_, c)] = Glyph{' ', -1, pen_.background, false, false};
          ++scrolls;
        } else {
          ASSERT_LT(++row, rows_) << "a line feed below the terminal";
        }
        ++i;
      } else {
        ASSERT_GE(b, 0x20) << "a raw control byte reached the terminal";
        char32_t cp = b;
        size_t n = 1;
        if (b >= 0xF0) cp = b & 0x07, n = 4;
        else if (b >= 0xE0) cp = b & 0x0F, n = 3;
        else if (b >= 0xC0) cp = b & 0x1F, n = 2;
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        Print(cp);
        i += n;
      }
    }
  }

  const Glyph& At(int r, int c) const { return cells_[static_cast<size_t>(r * columns_ + c)]; }
  int row = 0, column = 0;
  int bells = 0;
  int scrolls = 0;

 private:
  void Print(char32_t cp) {
    if (column >= columns_) {  // a pending wrap
      column = 0;
      ASSERT_LT(++row, rows_) << "the terminal would scroll";
    }
    Glyph& g = cells_[static_cast<size_t>(row * columns_ + column)];
    g = pen_;
    g.ch = cp;
    ++column;
  }

  void Csi(const std::string& params, char final) {
    std::vector<int> numbers;
    int value = -1;
    for (char c : params + ";") {
      if (c == ';') {
        numbers.push_back(value);
        value = -1;
      } else if (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      }
    }
    if (final == 'r') {
      top_ = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] - 1 : 0;
      bottom_ = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] - 1 : rows_ - 1;
      row = column = 0;
    } else if (final == 'H') {
      row = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] - 1 : 0;
      column = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] - 1 : 0;
    } else if (final == 'J') {
      // As a terminal that erases in the current background does.
      for (Glyph& g : cells_) g = Glyph{' ', -1, pen_.background, false};
    } else if (final == 'X') {
      const int count = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1;
      for (int c = column; c < std::min(columns_, column + count); ++c) {
        cells_[static_cast<size_t>(row * columns_ + c)] = Glyph{' ', -1, pen_.background, false};
      }
    } else if (final == 'K') {
      for (int c = column; c < columns_; ++c) {
        cells_[static_cast<size_t>(row * columns_ + c)] = Glyph{' ', pen_.foreground, pen_.background, false};
      }
    } else if (final == 'm') {
      for (size_t k = 0; k < numbers.size(); ++k) {
        int n = numbers[k] < 0 ? 0 : numbers[k];
        if (n == 0) pen_ = Glyph{};
        else if (n == 5) pen_.blink = true;
        else if (n == 2) pen_.dim = true;
        else if (n == 4) pen_.underline = true;
        else if (n == 38 && k + 2 < numbers.size()) pen_.foreground = numbers[k + 2], k += 2;
        else if (n == 48 && k + 2 < numbers.size()) pen_.background = numbers[k + 2], k += 2;
      }
    }
  }

  size_t Index(int r, int c) const { return static_cast<size_t>(r * columns_ + c); }

  int rows_, columns_;
  int top_ = 0, bottom_ = rows_ - 1;
  std::vector<Glyph> cells_;
  Glyph pen_;
};

void ExpectSame(const ReplayTerminal& terminal, const Screen& screen, int height = Screen::kRows) {
  const Window window = ChooseWindow(screen, height, false);
  for (int t = 0; t < window.rows; ++t) {
    const int r = window.shows[t];
    for (int c = 0; c < Screen::kColumns; ++c) {
      const Cell& cell = screen.At(r, c);
      const auto& shown = terminal.At(t, c);
      ASSERT_EQ(shown.ch, Cp437ToUnicode(cell.glyph)) << r << "," << c;
      ASSERT_EQ(shown.background, Nearest256(Background(cell.attribute))) << r << "," << c;
      // A blank shows only its background: a row scrolled in is blanks in
      // the background alone, and that is what the screen shows.
      if (cell.glyph == ' ' || cell.glyph == 0) continue;
      ASSERT_EQ(shown.foreground, Nearest256(Foreground(cell.attribute))) << r << "," << c;
      ASSERT_EQ(shown.blink, Blinks(cell.attribute)) << r << "," << c;
    }
  }
  if (window.TerminalRow(screen.CursorRow()) >= 0) {
    EXPECT_EQ(terminal.row, window.TerminalRow(screen.CursorRow()));
    EXPECT_EQ(terminal.column, screen.CursorColumn());
  }
}

// Everything a display on a terminal of `rows` by `columns` writes while `use`
// works it, its Finish included.
std::string Sent(int rows, int columns, const std::function<void(TtyDisplay&)>& use) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  {
    TtyDisplay display(ends[1], TerminalCodes::Ansi(), true);
    display.SetSize(rows, columns);
    use(display);
  }
  close(ends[1]);
  std::string sent;
  char buffer[4096];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) sent.append(buffer, static_cast<size_t>(got));
  close(ends[0]);
  return sent;
}

TEST(TtyDisplay, FramesReplayToTheScreenAndAnUnchangedScreenSendsNothing) {
  for (auto [rows, columns] : {std::pair{25, 80}, std::pair{40, 132}, std::pair{24, 80}, std::pair{23, 100}}) {
    TtyDisplay display(-1, TerminalCodes::Ansi(), true);
    display.SetSize(rows, columns);
    ReplayTerminal terminal(rows, columns);
    Screen screen;
    std::mt19937 random(1234);
    for (int frame = 0; frame < 300; ++frame) {
      int writes = static_cast<int>(random() % 200);
      for (int i = 0; i < writes; ++i) {
        if (random() % 7 == 0) screen.SetTextAttribute(static_cast<uint8_t>(random() % 256 & 0x8F));
        screen.Put(static_cast<uint8_t>(random() % 256));
      }
      if (frame % 50 == 0) screen.Clear();
      terminal.Feed(display.Frame(screen));
      ExpectSame(terminal, screen, rows);
      ASSERT_EQ(display.Frame(screen), "");
    }
  }
}

// A story that scrolls a line at a time: the terminal scrolls the letter's
// rows itself (in a region above the hint, where there is one), so a frame
// sends the new row only; and no frame is ever longer than drawing the whole
// screen afresh.
TEST(TtyDisplay, AScrollSendsTheNewRowsOnly) {
  for (auto [rows, columns] : {std::pair{25, 80}, std::pair{30, 100}, std::pair{24, 80}}) {
    TtyDisplay display(-1, TerminalCodes::Ansi(), true);
    display.SetSize(rows, columns);
    ReplayTerminal terminal(rows, columns);
    Screen screen;
    screen.SetTextAttribute(0x0F);
    screen.Clear();
    auto line = [&](int n) {
      std::string text = "Line " + std::to_string(n) + " of a story that goes on and on, as stories do.\r\n";
      for (char c : text) screen.Put(static_cast<uint8_t>(c));
    };
    for (int n = 1; n <= 30; ++n) line(n);
    terminal.Feed(display.Frame(screen));
    ExpectSame(terminal, screen, rows);
    for (int n = 31; n <= 60; ++n) {
      line(n);
      const std::string frame = display.Frame(screen);
      terminal.Feed(frame);
      ExpectSame(terminal, screen, rows);
      ASSERT_LT(frame.size(), 200u) << rows << "x" << columns << ": more than a new row for one line";
    }
    EXPECT_GT(terminal.scrolls, 0);
    // Everything changed: a redraw from scratch is the shorter frame.
    TtyDisplay fresh(-1, TerminalCodes::Ansi(), true);
    fresh.SetSize(rows, columns);
    const size_t redraw = fresh.Frame(screen).size();
    for (int i = 0; i < 40; ++i) screen.Put(static_cast<uint8_t>('a' + i % 26));
    screen.Clear();
    for (int n = 100; n < 124; ++n) line(n);
    const std::string frame = display.Frame(screen);
    terminal.Feed(frame);
    ExpectSame(terminal, screen, rows);
    EXPECT_LE(frame.size(), redraw + 16);
  }
}

// On a terminal without colours Yellow is underlined; the blanks that pad
// its field or were left by a clear are not, or the screen would be ruled
// with lines. The blank between two words keeps its underline.
TEST(TtyDisplay, BlanksThatOnlyPadShowNoUnderline) {
  TerminalDescription vt100;
  vt100.term = "letter-vt100";
  vt100.cup = "\x1b[%i%p1%d;%p2%dH";
  vt100.clear = "\x1b[H\x1b[2J";
  vt100.sgr0 = "\x1b[m";
  vt100.bold = "\x1b[1m";
  vt100.smul = "\x1b[4m";
  vt100.am = vt100.xenl = true;
  TtyDisplay display(-1, TerminalCodes::FromDescription(vt100), true);
  ReplayTerminal terminal(25, 80);
  Screen screen;
  screen.SetTextAttribute(Yellow);
  screen.Clear();
  for (char c : std::string("  I Thought of You\r\n")) screen.Put(static_cast<uint8_t>(c));
  terminal.Feed(display.Frame(screen));
  EXPECT_EQ(terminal.At(0, 2).ch, U'I');
  EXPECT_TRUE(terminal.At(0, 2).underline);
  EXPECT_TRUE(terminal.At(0, 3).underline) << "the blank between two words";
  for (int column : {0, 1, 18, 79}) EXPECT_FALSE(terminal.At(0, column).underline) << column;
  for (int column : {0, 40, 79}) EXPECT_FALSE(terminal.At(5, column).underline) << column;
}

TEST(TtyDisplay, ShowsTheBellOncePerFrame) {
  TtyDisplay display(-1, TerminalCodes::Ansi(), true);
  ReplayTerminal terminal(25, 80);
  Screen screen;
  for (int i = 0; i < 5; ++i) screen.Put('\a');
  terminal.Feed(display.Frame(screen));
  EXPECT_EQ(terminal.bells, 1);
}

TEST(TtyDisplay, ATerminalTooSmallGetsANotice) {
  const struct {
    int rows, columns;
    const char* says;
  } sizes[] = {{20, 60, "this one has 60 columns and 20 rows."},
               {1, 100, "this one has 100 columns and 1 row."},
               {30, 1, "this one has 1 column and 30 rows."}};
  for (const auto& size : sizes) {
    TtyDisplay small(-1, TerminalCodes::Ansi(), true);
    small.SetSize(size.rows, size.columns);
    std::string notice = small.Frame(Screen());
    // Broken between words: each line end stands where a blank did.
    for (size_t at; (at = notice.find("\r\n")) != std::string::npos;) notice.replace(at, 2, 1, ' ');
    EXPECT_NE(notice.find("at least 80 columns and 23 rows"), std::string::npos);
    EXPECT_NE(notice.find(size.says), std::string::npos) << notice;
  }
  TtyDisplay display(-1, TerminalCodes::Ansi(), true);
  display.SetSize(20, 60);
  Screen screen;
  display.Frame(screen);
  EXPECT_EQ(display.Frame(screen), "");
  display.SetSize(25, 80);
  ReplayTerminal terminal(25, 80);
  terminal.Feed(display.Frame(screen));  // grown again: the whole screen comes back
  ExpectSame(terminal, screen);
}

TEST(TtyDisplay, WithoutUtf8GlyphsFallBackToAscii) {
  TtyDisplay display(-1, TerminalCodes::Ansi(), false);
  Screen screen;
  for (uint8_t b : {0x82, 0xC9, 0xCD, 0x01}) screen.Put(b);  // é ╔ ═ ☺
  std::string frame = display.Frame(screen);
  for (unsigned char c : frame) EXPECT_LT(c, 0x80);
  EXPECT_NE(frame.find("e+=o"), std::string::npos);
}

// A row below the screen tells what the letter waits for; the letter's own
// rows are untouched by it, and it is gone once the letter ends.
TEST(TtyDisplay, TheHintStandsBelowTheScreenAndGoesAtTheEnd) {
  TtyDisplay display(-1, TerminalCodes::Ansi(), true);
  display.SetSize(30, 100);
  ReplayTerminal terminal(30, 100);
  Screen screen;
  for (char c : std::string("What is your choice? ")) screen.Put(static_cast<uint8_t>(c));
  terminal.Feed(display.Frame(screen, "Press Enter to go on."));
  ExpectSame(terminal, screen);
  std::u32string hint;
  for (int c = 0; c < 21; ++c) hint += terminal.At(Screen::kRows, c).ch;
  EXPECT_EQ(hint, U"Press Enter to go on.");
  EXPECT_TRUE(terminal.At(Screen::kRows, 0).dim);
  EXPECT_EQ(display.Frame(screen, "Press Enter to go on."), "");
  terminal.Feed(display.Frame(screen, "Type a number"));
  EXPECT_EQ(terminal.At(Screen::kRows, 13).ch, U' ') << "the longer hint was not erased";

  ReplayTerminal ended(30, 100);
  ended.Feed(Sent(30, 100, [&](TtyDisplay& shown) {
    shown.ShowWait(screen, "Type a number");
    shown.Finish(screen, "");
  }));
  for (int c = 0; c < 100; ++c) ASSERT_EQ(ended.At(Screen::kRows, c).ch, U' ');
  EXPECT_EQ(ended.At(0, 0).ch, U'W');

  // A frame of many changes, weighed against a redraw and sent as changes,
  // still takes the hint away when nothing is awaited.
  for (int i = 0; i < 300; ++i) screen.Put(static_cast<uint8_t>('a' + i % 26));
  terminal.Feed(display.Frame(screen, ""));
  for (int c = 0; c < 100; ++c) ASSERT_EQ(terminal.At(Screen::kRows, c).ch, U' ') << c;
  EXPECT_EQ(ended.row, 0);
  EXPECT_EQ(ended.column, 21);
}

// The rows below the cursor that the letter left blank get the terminal's
// own colours back, so that a light terminal shows no black block under the
// shell's prompt; rows with text stay as they are.
TEST(TtyDisplay, TheRowsLeftBlankGetTheTerminalsColoursBack) {
  Screen screen;
  screen.SetTextAttribute(0x0F);
  screen.Clear();
  for (char c : std::string("Menu\r\n\r\nWhat is your choice? 99\r\n")) screen.Put(static_cast<uint8_t>(c));
  std::string sent = Sent(25, 80, [&](TtyDisplay& display) { display.Finish(screen, ""); });
  ReplayTerminal terminal(25, 80);
  terminal.Feed(sent);
  EXPECT_EQ(terminal.At(0, 0).background, Nearest256(Black)) << "a row with text lost its colours";
  EXPECT_EQ(terminal.At(1, 5).background, Nearest256(Black)) << "a blank row above the cursor changed";
  for (int row = 3; row < 25; ++row) {
    for (int c = 0; c < 80; ++c) ASSERT_EQ(terminal.At(row, c).background, -1) << row << "," << c;
  }
  EXPECT_EQ(terminal.row, 3);
  EXPECT_EQ(terminal.column, 0);
}

// A letter that ends while the notice shows leaves the shell a line of its
// own, and a run-time error's report below the notice.
TEST(TtyDisplay, AnEndUnderTheNoticeLeavesACleanLineAndTheReport) {
  std::string sent = Sent(10, 40, [](TtyDisplay& display) {
    Screen screen;
    display.ShowWait(screen, "");
    display.Finish(screen, "Runtime error 002 at 1234:0042.");
  });
  const size_t notice_end = sent.find("larger.");
  const size_t report = sent.find("\r\nRuntime error 002 at 1234:0042.\r\n");
  ASSERT_NE(notice_end, std::string::npos) << sent;
  ASSERT_NE(report, std::string::npos) << sent;
  EXPECT_LT(notice_end, report);
  EXPECT_EQ(sent.find("\x1b[H", notice_end), std::string::npos) << "the cursor moved after the notice";
}

// A line of the host's own goes below the screen where there are rows for it,
// and else takes one row where the shell goes on.
TEST(TtyDisplay, TheHostsLineGoesBelowTheScreenWhereThereIsRoom) {
  const struct {
    int rows, columns;
    size_t room;
    int cursor_row;  // where the line starts
  } cases[] = {{25, 80, 79, 3}, {24, 80, 79, 3}, {26, 80, 79, 25}, {30, 100, 399, 25}};
  for (const auto& c : cases) {
    size_t room = 0;
    const std::string sent = Sent(c.rows, c.columns, [&](TtyDisplay& display) {
      Screen screen;
      for (const char* line : {"one", "two", "Runtime error 002 at 1234:0042."}) {
        for (const char* p = line; *p != '\0'; ++p) screen.Put(static_cast<uint8_t>(*p));
        screen.Put('\r');
        screen.Put('\n');
      }
      display.ShowWait(screen, "");
      display.Finish(screen, "Runtime error 002 at 1234:0042.");
      room = display.PlaceHostLine();
    });
    EXPECT_EQ(room, c.room) << c.rows << "x" << c.columns;
    ReplayTerminal terminal(c.rows, c.columns);
    terminal.Feed(sent);
    EXPECT_EQ(terminal.row, c.cursor_row) << c.rows << "x" << c.columns;
    EXPECT_EQ(terminal.column, 0);
  }
}

}  // namespace
}  // namespace letter
