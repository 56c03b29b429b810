#include "terminal/frame_encoder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/colors.hpp"
#include "console/cp437.hpp"
#include "console/host_drive.hpp"
#include "reader/program.hpp"
#include "support/keyboard.hpp"
#include "support/replay_terminal.hpp"

namespace letter {
namespace {

using testing::ReplayTerminal;

// A terminal of some kind: its codes, and how its replay behaves.
struct Kind {
  const char* name;
  TerminalCodes codes;
  ReplayTerminal::Options replay;
};

TerminalDescription Vt100() {
  TerminalDescription vt100;
  vt100.term = "letter-vt100";
  vt100.cup = "\x1b[%i%p1%d;%p2%dH$<5>";
  vt100.csr = "\x1b[%i%p1%d;%p2%dr";
  vt100.clear = "\x1b[H\x1b[J$<50>";
  vt100.sgr0 = "\x1b[m";
  vt100.bold = "\x1b[1m";
  vt100.smul = "\x1b[4m";
  vt100.smso = "\x1b[7m";
  vt100.blink = "\x1b[5m";
  vt100.el = "\x1b[K$<3>";
  vt100.ed = "\x1b[J$<50>";
  vt100.cuf = "\x1b[%p1%dC";
  vt100.cub = "\x1b[%p1%dD";
  vt100.cuu = "\x1b[%p1%dA";
  vt100.cud = "\x1b[%p1%dB";
  vt100.cuf1 = "\x1b[C$<2>";
  vt100.cub1 = "\b";
  vt100.cuu1 = "\x1b[A$<2>";
  vt100.cud1 = "\n";
  vt100.am = vt100.xenl = true;
  return vt100;
}

// Only the cursor address, a clear and the reset; a terminal that wraps at
// once and does not erase in colour.
TerminalDescription Bare() {
  TerminalDescription bare;
  bare.term = "letter-bare";
  bare.cup = "\x1b[%i%p1%d;%p2%dH";
  bare.clear = "\x1b[H\x1b[2J";
  bare.sgr0 = "\x1b[m";
  bare.bold = "\x1b[1m";
  bare.smso = "\x1b[7m";
  bare.am = true;
  return bare;
}

// As tmux describes itself: colours, no erase in colour, no erase of
// characters; but it erases in colour all the same.
TerminalDescription TmuxLike() {
  TerminalDescription tmux;
  tmux.term = "letter-tmux";
  tmux.cup = "\x1b[%i%p1%d;%p2%dH";
  tmux.csr = "\x1b[%i%p1%d;%p2%dr";
  tmux.clear = "\x1b[H\x1b[J";
  tmux.sgr0 = "\x1b[m\x0f";
  tmux.setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  tmux.setab = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  tmux.blink = "\x1b[5m";
  tmux.bold = "\x1b[1m";
  tmux.dim = "\x1b[2m";
  tmux.el = "\x1b[K";
  tmux.ed = "\x1b[J";
  tmux.hpa = "\x1b[%i%p1%dG";
  tmux.cuf = "\x1b[%p1%dC";
  tmux.cub = "\x1b[%p1%dD";
  tmux.cuu = "\x1b[%p1%dA";
  tmux.cud = "\x1b[%p1%dB";
  tmux.cuf1 = "\x1b[C";
  tmux.cub1 = "\b";
  tmux.cuu1 = "\x1bM";
  tmux.cud1 = "\n";
  tmux.civis = "\x1b[?25l";
  tmux.cnorm = "\x1b[34h\x1b[?25h";
  tmux.am = tmux.xenl = true;
  tmux.colors = 256;
  return tmux;
}

std::vector<Kind> Kinds() {
  TerminalDescription mono = Vt100();
  mono.term = "letter-mono";
  mono.hpa = "\x1b[%i%p1%dG";
  mono.cnorm = "\x1b[?25h";
  mono.civis = "\x1b[?25l";
  mono.smul.clear();  // bright is bold, Yellow bold and standout
  TerminalDescription margins = Bare();
  margins.term = "letter-no-margin";
  margins.am = false;
  ReplayTerminal::Options returns;
  returns.line_feed_returns = true;
  ReplayTerminal::Options plain_erase;
  plain_erase.erase_in_colour = false;
  ReplayTerminal::Options at_once = plain_erase;
  at_once.margin = ReplayTerminal::Margin::kWrapAtOnce;
  ReplayTerminal::Options no_margin = plain_erase;
  no_margin.margin = ReplayTerminal::Margin::kNone;
  return {
      {"ansi", TerminalCodes::Ansi(), {}},
      {"ansi, line feeds return", TerminalCodes::Ansi(), returns},
      {"vt100", TerminalCodes::FromDescription(Vt100()), plain_erase},
      {"mono with column address", TerminalCodes::FromDescription(mono), plain_erase},
      {"cursor address only", TerminalCodes::FromDescription(Bare()), at_once},
      {"no right margin", TerminalCodes::FromDescription(margins), no_margin},
      {"tmux", TerminalCodes::FromDescription(TmuxLike()), {}},
  };
}

// An encoder beside a replay of what it sent, on a terminal of one size.
class Rig {
 public:
  Rig(const Kind& kind, int rows, int columns, bool utf8 = true)
      : kind_(kind), rows_(rows), columns_(columns), utf8_(utf8), encoder_(kind.codes, utf8),
        terminal_(rows, columns, kind.replay) {
    encoder_.SetSize(rows, columns);
  }

  // The next frame, replayed; the test fails where the replay cannot take it.
  std::string Show(const Screen& screen, std::string_view hint = {}) {
    const std::string frame = encoder_.Frame(shown_, screen, ChooseWindow(screen, rows_, false), hint);
    EXPECT_TRUE(terminal_.Feed(frame)) << kind_.name << ": " << terminal_.Problem();
    return frame;
  }

  // The terminal looks as it would after the same screen drawn from nothing.
  void ExpectAsRedrawn(const Screen& screen, std::string_view hint = {}) const {
    FrameEncoder fresh(kind_.codes, utf8_);
    fresh.SetSize(rows_, columns_);
    std::optional<TerminalPicture> nothing;
    ReplayTerminal redrawn(rows_, columns_, kind_.replay);
    ASSERT_TRUE(redrawn.Feed(fresh.Frame(nothing, screen, ChooseWindow(screen, rows_, false), hint)))
        << redrawn.Problem();
    const std::optional<std::string> difference = testing::Difference(terminal_, redrawn);
    ASSERT_FALSE(difference) << kind_.name << " " << rows_ << "x" << columns_ << ": " << *difference;
  }

  const ReplayTerminal& terminal() const { return terminal_; }
  const TerminalPicture& shown() const { return *shown_; }
  const FrameEncoder& encoder() const { return encoder_; }
  std::optional<TerminalPicture>& picture() { return shown_; }

 private:
  Kind kind_;
  int rows_, columns_;
  bool utf8_;
  FrameEncoder encoder_;
  std::optional<TerminalPicture> shown_;
  ReplayTerminal terminal_;
};

// On the ANSI terminal the replay is also held against the screen itself:
// glyphs, colours, blink and the cursor.
void ExpectShowsScreen(const ReplayTerminal& terminal, const Screen& screen, int height = Screen::kRows) {
  const Window window = ChooseWindow(screen, height, false);
  for (int t = 0; t < window.rows; ++t) {
    const int r = window.shows[t];
    for (int c = 0; c < Screen::kColumns; ++c) {
      const Cell& cell = screen.At(r, c);
      const auto& shown = terminal.At(t, c);
      ASSERT_EQ(shown.ch, Cp437ToUnicode(cell.glyph)) << r << "," << c;
      ASSERT_EQ(shown.background, testing::PaletteIndex(Background(cell.attribute))) << r << "," << c;
      // A blank shows only its background.
      if (cell.glyph == ' ' || cell.glyph == 0) continue;
      ASSERT_EQ(shown.foreground, testing::PaletteIndex(Foreground(cell.attribute))) << r << "," << c;
      ASSERT_EQ(shown.blink, Blinks(cell.attribute)) << r << "," << c;
    }
  }
  if (window.TerminalRow(screen.CursorRow()) >= 0) {
    EXPECT_TRUE(terminal.cursor_visible);
    EXPECT_EQ(terminal.row, window.TerminalRow(screen.CursorRow()));
    EXPECT_EQ(terminal.column, screen.CursorColumn());
  }
}

void Type(Screen& screen, std::string_view text) {
  for (char c : text) screen.Put(static_cast<uint8_t>(c));
}

// Random work between frames: text in random colours, lines that scroll,
// an echo, a backspace, a clear, a change of window.
void RandomWork(Screen& screen, std::mt19937& random) {
  switch (random() % 6) {
    case 0: {
      const int writes = static_cast<int>(random() % 200);
      for (int i = 0; i < writes; ++i) {
        if (random() % 7 == 0) screen.SetTextAttribute(static_cast<uint8_t>(random() % 256 & 0x8F));
        screen.Put(static_cast<uint8_t>(random() % 256));
      }
      break;
    }
    case 1: {
      const int lines = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < lines; ++i) {
        Type(screen, std::string(random() % 60, static_cast<char>('a' + random() % 26)));
        Type(screen, random() % 3 == 0 ? "\r\n\r\n" : "\r\n");
      }
      break;
    }
    case 2:
      screen.Put(static_cast<uint8_t>('0' + random() % 10));
      break;
    case 3:
      Type(screen, "\b \b");
      break;
    case 4:
      if (random() % 4 == 0) {
        screen.SetTextAttribute(static_cast<uint8_t>(random() % 256));
        screen.Clear();
      }
      break;
    default:
      screen.MoveCursor(static_cast<int>(random() % Screen::kRows), static_cast<int>(random() % Screen::kColumns));
      break;
  }
}

// Every frame leaves the terminal as a redraw of the same screen would, on
// every kind of terminal and size, and an unchanged screen sends nothing.
TEST(FrameEncoder, RandomFramesLeaveWhatARedrawLeaves) {
  for (const Kind& kind : Kinds()) {
    for (auto [rows, columns] : {std::pair{25, 80}, std::pair{30, 100}, std::pair{24, 80}, std::pair{23, 80}}) {
      Rig rig(kind, rows, columns);
      Screen screen;
      std::mt19937 random(1234);
      for (int frame = 0; frame < 300; ++frame) {
        RandomWork(screen, random);
        rig.Show(screen, frame % 3 == 0 ? "Press Enter to go on." : "");
        ASSERT_NO_FATAL_FAILURE(rig.ExpectAsRedrawn(screen, frame % 3 == 0 ? "Press Enter to go on." : ""))
            << "frame " << frame;
        if (kind.name == std::string("ansi")) {
          ASSERT_NO_FATAL_FAILURE(ExpectShowsScreen(rig.terminal(), screen, rows));
        }
        ASSERT_EQ(rig.Show(screen, frame % 3 == 0 ? "Press Enter to go on." : ""), "");
      }
    }
  }
}

// What the letter shows on the sample disk, from the introduction through
// every section, frame by frame at each wait, as a reader types it.
class TourDisplay : public Display {
 public:
  TourDisplay(const Kind& kind, int rows) : rig_(kind, rows, Screen::kColumns) {}
  void PresentBeforeWait(const Screen& screen, Awaiting) override {
    rig_.Show(screen);
    rig_.ExpectAsRedrawn(screen);
    ++frames;
  }
  void OfferProgress(const Screen&) override {}
  int frames = 0;

 private:
  Rig rig_;
};

constexpr std::string_view kTour =
    "\r\r\r"
    "1\r1\r\r"
    "2\r1\r10\r\r2\r7\r\r22\r"
    "3\r1\r4\r\r\r\r2\r1\r\r3\r"
    "4\r1\r\r\r\r\r\r"
    "100\r1\r11\r\r"
    "12\b3\x1b"
    "99\r";

TEST(FrameEncoder, ATourLeavesWhatARedrawLeaves) {
  for (const Kind& kind : Kinds()) {
    for (int rows : {25, 24, 30}) {
      TourDisplay display(kind, rows);
      testing::ScriptedKeyboard keys(kTour);
      Console console(keys, display);
      HostDrive drive(LETTER_DISK_DIR);
      const Ending ending = RunProgram(console, drive);
      EXPECT_EQ(ending.exit_code, 0) << kind.name;
      EXPECT_GT(display.frames, 50);
      if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) return;
    }
  }
}

// A story that scrolls a line at a time: the terminal scrolls the letter's
// rows itself (in a region above the hint, where there is one), so a frame
// sends the new row only, and the cursor is not sent for again.
TEST(FrameEncoder, AScrollSendsTheNewRowOnly) {
  const Kind kind = Kinds()[0];
  for (auto [rows, columns] : {std::pair{25, 80}, std::pair{30, 100}, std::pair{24, 80}}) {
    Rig rig(kind, rows, columns);
    Screen screen;
    screen.SetTextAttribute(0x0F);
    screen.Clear();
    auto line = [&](int n) {
      Type(screen, "Line " + std::to_string(n) + " of a story that goes on, as stories do.\r\n");
    };
    for (int n = 1; n <= 30; ++n) line(n);
    rig.Show(screen);
    for (int n = 31; n <= 60; ++n) {
      line(n);
      const std::string frame = rig.Show(screen);
      ASSERT_NO_FATAL_FAILURE(ExpectShowsScreen(rig.terminal(), screen, rows));
      // The line, a line feed and at most a scroll region and its undoing;
      // on a terminal wider than the screen the row comes in the terminal's
      // own colours, and its blanks are drawn as well.
      ASSERT_LT(frame.size(), columns > 80 ? 130u : 70u) << rows << "x" << columns << ": " << frame;
    }
    EXPECT_GT(rig.terminal().scrolls, 0);
  }
}

// A one-row scroll of a screen that is mostly empty is still a scroll: the
// blank rows that moved are judged by what they show.
TEST(FrameEncoder, AMostlyEmptyScreenScrollsToo) {
  Rig rig(Kinds()[0], 25, 80);
  Screen screen;
  for (int n = 0; n < 30; ++n) {
    Type(screen, n % 5 == 0 ? "A line\r\n" : "\r\n");
    const std::string frame = rig.Show(screen);
    if (n > 25) {
      EXPECT_LT(frame.size(), 30u) << n << ": " << frame;
    }
  }
  rig.ExpectAsRedrawn(screen);
}

// A key echoed at the prompt is the glyph alone; a backspace moves back a
// cell with the terminal's one-byte move where it has one. Neither hides the
// cursor.
TEST(FrameEncoder, AnEchoIsOnlyWhatItWrites) {
  for (const Kind& kind : Kinds()) {
    Rig rig(kind, 25, 80);
    Screen screen;
    Type(screen, "What is your choice? ");
    rig.Show(screen);
    screen.Put('4');
    EXPECT_EQ(rig.Show(screen), "4") << kind.name;
    Type(screen, "\b \b");
    const std::string erased = rig.Show(screen);
    const size_t back = kind.codes.backward.empty() ? kind.codes.MoveTo(0, 21).size() : 1;
    EXPECT_LE(erased.size(), 1 + 2 * back) << kind.name << ": " << erased;
    rig.ExpectAsRedrawn(screen);
    EXPECT_TRUE(rig.terminal().cursor_visible);
  }
}

// Each move the terminal has is taken where it is the cheapest, and none
// that it lacks: a move down and across on a terminal without a column
// address, a move up, a move left.
TEST(FrameEncoder, MovesTheCheapestWayTheTerminalHas) {
  const std::vector<Kind> kinds = Kinds();
  struct Case {
    int row, column;   // where the next change is, from a cursor at 10,40
    const char* ansi;  // the move on the ANSI terminal
    const char* bare;  // with only the cursor address
  } cases[] = {
      {10, 45, "\x1b[5C", "     "},
      {10, 38, "\b\b", "\x1b[11;39H"},
      {12, 40, "\x1b[2B", "\x1b[13;41H"},
      {12, 70, "\n\n\x1b[71G", "\x1b[13;71H"},
      {7, 40, "\x1b[3A", "\x1b[8;41H"},
      {11, 0, "\r\n", "\r\n"},
  };
  for (const Case& c : cases) {
    for (const Kind* kind : {&kinds[0], &kinds[4]}) {
      Rig rig(*kind, 25, 80);
      Screen screen;
      screen.MoveCursor(10, 40);
      rig.Show(screen);
      screen.Set(c.row, c.column, Cell{'x', 0x07});
      screen.MoveCursor(c.row, c.column + 1);
      const std::string frame = rig.Show(screen);
      const std::string move = kind == &kinds[0] ? c.ansi : c.bare;
      EXPECT_NE(frame.find(move + "x"), std::string::npos)
          << kind->name << " " << c.row << "," << c.column << ": " << frame;
      rig.ExpectAsRedrawn(screen);
    }
  }
}

// On a terminal without colours Yellow is underlined; the blanks that pad
// its field or were left by a clear are not, or the screen would be ruled
// with lines. The blank between two words keeps its underline.
TEST(FrameEncoder, BlanksThatOnlyPadShowNoUnderline) {
  Kind vt100{"vt100", TerminalCodes::FromDescription(Vt100()), {}};
  Rig rig(vt100, 25, 80);
  Screen screen;
  screen.SetTextAttribute(Yellow);
  screen.Clear();
  Type(screen, "  I Thought of You\r\n");
  rig.Show(screen);
  const ReplayTerminal& terminal = rig.terminal();
  EXPECT_EQ(terminal.At(0, 2).ch, U'I');
  EXPECT_TRUE(terminal.At(0, 2).underline);
  EXPECT_TRUE(terminal.At(0, 3).underline) << "the blank between two words";
  for (int column : {0, 1, 18, 79}) EXPECT_FALSE(terminal.At(0, column).underline) << column;
  for (int column : {0, 40, 79}) EXPECT_FALSE(terminal.At(5, column).underline) << column;
}

// A blank that is underlined or in reverse video with no such text on both
// sides of it in its row: the mark of a colour where nothing was written.
std::optional<std::string> StrayMark(const ReplayTerminal& terminal) {
  auto marked = [](const ReplayTerminal::Glyph& g) { return g.underline || g.reverse; };
  auto blank = [](const ReplayTerminal::Glyph& g) { return g.ch == U' ' || g.ch == 0 || g.ch == 0xA0; };
  for (int r = 0; r < terminal.rows(); ++r) {
    for (int c = 0; c < terminal.columns(); ++c) {
      if (!blank(terminal.At(r, c)) || !marked(terminal.At(r, c))) continue;
      auto text_towards = [&](int step) {
        for (int at = c + step; at >= 0 && at < terminal.columns(); at += step) {
          if (!marked(terminal.At(r, at))) return false;
          if (!blank(terminal.At(r, at))) return true;
        }
        return false;
      };
      if (!text_towards(-1) || !text_towards(1)) return "row " + std::to_string(r) + " column " + std::to_string(c);
    }
  }
  return std::nullopt;
}

// The poetry menu's Yellow note, then the love poems' list over it: where
// the list wrote nothing the note's underline must not stay behind.
TEST(FrameEncoder, NoUnderlineStaysWhereAYellowNoteStood) {
  const std::vector<Kind> kinds = Kinds();
  for (const Kind* kind : {&kinds[2], &kinds[3]}) {
    class Marks : public Display {
     public:
      explicit Marks(const Kind& kind) : rig(kind, 25, 80) {}
      void PresentBeforeWait(const Screen& screen, Awaiting) override {
        rig.Show(screen);
        if (std::optional<std::string> stray = StrayMark(rig.terminal())) {
          ADD_FAILURE() << "a stray underline at " << *stray << " after " << frames << " frames, top row "
                        << RowText(screen, 0);
        }
        ++frames;
      }
      void OfferProgress(const Screen&) override {}
      Rig rig;
      int frames = 0;
    } display(*kind);
    testing::ScriptedKeyboard keys("\r\r\r3\r1\r3\r2\r");
    Console console(keys, display);
    HostDrive drive(LETTER_DISK_DIR);
    RunProgram(console, drive);
    EXPECT_GT(display.frames, 10);
  }
}

TEST(FrameEncoder, RingsTheBellOncePerFrame) {
  Rig rig(Kinds()[0], 25, 80);
  Screen screen;
  for (int i = 0; i < 5; ++i) screen.Put('\a');
  rig.Show(screen);
  EXPECT_EQ(rig.terminal().bells, 1);
}

TEST(FrameEncoder, WithoutUtf8GlyphsFallBackToAscii) {
  FrameEncoder encoder(TerminalCodes::Ansi(), false);
  std::optional<TerminalPicture> shown;
  Screen screen;
  for (uint8_t b : {0x82, 0xC9, 0xCD, 0x01}) screen.Put(b);  // é ╔ ═ ☺
  const std::string frame = encoder.Frame(shown, screen, ChooseWindow(screen, 25, false), {});
  for (unsigned char c : frame) EXPECT_LT(c, 0x80);
  EXPECT_NE(frame.find("e+=o"), std::string::npos);
}

// At the end the blanks from the cursor down get the terminal's own colours
// in one erase where nothing below has text; rows with text stay.
TEST(FrameEncoder, TheEndingErasesBelowInOneGo) {
  for (const Kind& kind : Kinds()) {
    Rig rig(kind, 25, 80);
    Screen screen;
    screen.SetTextAttribute(0x1F);
    screen.Clear();
    Type(screen, "Menu\r\n\r\nWhat is your choice? 99\r\n");
    rig.Show(screen);
    const Window window = ChooseWindow(screen, 25, true);
    const std::string ending = rig.encoder().Ending(*rig.picture(), screen, window);
    ReplayTerminal terminal = rig.terminal();
    ASSERT_TRUE(terminal.Feed(ending)) << terminal.Problem();
    const TerminalCodes& codes = kind.codes;
    if (!codes.erase_below.empty()) {
      EXPECT_EQ(ending, codes.reset + codes.erase_below) << kind.name;
    }
    if (codes.erase_line.empty()) continue;
    EXPECT_EQ(terminal.At(0, 0).background, terminal.At(0, 10).background) << kind.name;
    for (int row = 3; row < 25; ++row) {
      for (int c = 0; c < 80; ++c) ASSERT_EQ(terminal.At(row, c).background, -1) << kind.name << " " << row << "," << c;
    }
    EXPECT_EQ(terminal.row, 3);
    EXPECT_EQ(terminal.column, 0);
  }
}

}  // namespace
}  // namespace letter
