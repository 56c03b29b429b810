#include "terminal/tty_display.hpp"

#include <gtest/gtest.h>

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
    if (final == 'H') {
      row = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] - 1 : 0;
      column = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] - 1 : 0;
    } else if (final == 'J') {
      for (Glyph& g : cells_) g = Glyph{};
    } else if (final == 'm') {
      for (size_t k = 0; k < numbers.size(); ++k) {
        int n = numbers[k] < 0 ? 0 : numbers[k];
        if (n == 0) pen_ = Glyph{};
        else if (n == 5) pen_.blink = true;
        else if (n == 38 && k + 2 < numbers.size()) pen_.foreground = numbers[k + 2], k += 2;
        else if (n == 48 && k + 2 < numbers.size()) pen_.background = numbers[k + 2], k += 2;
      }
    }
  }

  int rows_, columns_;
  std::vector<Glyph> cells_;
  Glyph pen_;
};

void ExpectSame(const ReplayTerminal& terminal, const Screen& screen) {
  for (int r = 0; r < Screen::kRows; ++r) {
    for (int c = 0; c < Screen::kColumns; ++c) {
      const Cell& cell = screen.At(r, c);
      const auto& shown = terminal.At(r, c);
      ASSERT_EQ(shown.ch, Cp437ToUnicode(cell.glyph)) << r << "," << c;
      ASSERT_EQ(shown.foreground, Nearest256(Foreground(cell.attribute))) << r << "," << c;
      ASSERT_EQ(shown.background, Nearest256(Background(cell.attribute))) << r << "," << c;
      ASSERT_EQ(shown.blink, Blinks(cell.attribute)) << r << "," << c;
    }
  }
  EXPECT_EQ(terminal.row, screen.CursorRow());
  EXPECT_EQ(terminal.column, screen.CursorColumn());
}

TEST(TtyDisplay, FramesReplayToTheScreenAndAnUnchangedScreenSendsNothing) {
  for (auto [rows, columns] : {std::pair{25, 80}, std::pair{40, 132}}) {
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
      ExpectSame(terminal, screen);
      ASSERT_EQ(display.Frame(screen), "");
    }
  }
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
  TtyDisplay display(-1, TerminalCodes::Ansi(), true);
  display.SetSize(20, 60);
  Screen screen;
  std::string notice = display.Frame(screen);
  // Broken between words: each line end stands where a blank did.
  for (size_t at; (at = notice.find("\r\n")) != std::string::npos;) notice.replace(at, 2, " ");
  EXPECT_NE(notice.find("at least 80 columns and 23 rows"), std::string::npos);
  EXPECT_NE(notice.find("60 columns and 20 rows"), std::string::npos);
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

}  // namespace
}  // namespace letter
