#include "terminal/tty_display.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "console/colors.hpp"
#include "support/replay_terminal.hpp"

namespace letter {
namespace {

using testing::ReplayTerminal;

// A display on an ANSI terminal of `rows` by `columns` that writes into a
// pipe, and what it wrote since the last look.
class Piped {
 public:
  Piped(int rows, int columns) {
    EXPECT_EQ(pipe(ends_), 0);
    fcntl(ends_[0], F_SETFL, O_NONBLOCK);
    output_ = std::make_unique<TerminalOutput>(ends_[1], true);
    display_ = std::make_unique<TtyDisplay>(*output_, TerminalCodes::Ansi(), true);
    display_->SetSize(rows, columns);
  }
  ~Piped() {
    display_.reset();
    output_.reset();
    close(ends_[0]);
  }

  TtyDisplay& display() { return *display_; }
  std::string Taken() {
    std::string sent;
    char buffer[4096];
    for (ssize_t got; (got = read(ends_[0], buffer, sizeof buffer)) > 0;) sent.append(buffer, static_cast<size_t>(got));
    return sent;
  }

 private:
  int ends_[2] = {-1, -1};
  std::unique_ptr<TerminalOutput> output_;
  std::unique_ptr<TtyDisplay> display_;
};

void Type(Screen& screen, std::string_view text) {
  for (char c : text) screen.Put(static_cast<uint8_t>(c));
}

TEST(TtyDisplay, ATerminalTooSmallGetsANotice) {
  const struct {
    int rows, columns;
    const char* says;
  } sizes[] = {{20, 60, "this one has 60 columns and 20 rows."},
               {1, 100, "this one has 100 columns and 1 row."},
               {30, 1, "this one has 1 column and 30 rows."}};
  for (const auto& size : sizes) {
    Piped small(size.rows, size.columns);
    small.display().ShowWait(Screen(), "");
    std::string notice = small.Taken();
    // Broken between words: each line end stands where a blank did.
    for (size_t at; (at = notice.find("\r\n")) != std::string::npos;) notice.replace(at, 2, " ");
    EXPECT_NE(notice.find("at least 80 columns and 23 rows"), std::string::npos);
    EXPECT_NE(notice.find(size.says), std::string::npos) << notice;
  }
  Piped piped(20, 60);
  Screen screen;
  Type(screen, "Menu");
  piped.display().ShowWait(screen, "");
  std::string notice = piped.Taken();
  // Broken between words: each line end stands where a blank did.
  for (size_t at; (at = notice.find("\r\n")) != std::string::npos;) notice.replace(at, 2, " ");
  EXPECT_NE(notice.find("at least 80 columns and 23 rows"), std::string::npos);
  EXPECT_NE(notice.find("60 columns and 20 rows"), std::string::npos);
  piped.display().ShowWait(screen, "");
  EXPECT_EQ(piped.Taken(), "");
  piped.display().SetSize(25, 80);
  ReplayTerminal terminal(25, 80);
  piped.display().ShowWait(screen, "");  // grown again: the whole screen comes back
  ASSERT_TRUE(terminal.Feed(piped.Taken())) << terminal.Problem();
  EXPECT_EQ(terminal.At(0, 3).ch, U'u');
  EXPECT_EQ(terminal.column, 4);
}

// A row below the screen tells what the letter waits for; the letter's own
// rows are untouched by it, and it is gone once the letter ends.
TEST(TtyDisplay, TheHintStandsBelowTheScreenAndGoesAtTheEnd) {
  Piped piped(30, 100);
  TtyDisplay& display = piped.display();
  ReplayTerminal terminal(30, 100);
  Screen screen;
  Type(screen, "What is your choice? ");
  display.ShowWait(screen, "Press Enter to go on.");
  ASSERT_TRUE(terminal.Feed(piped.Taken())) << terminal.Problem();
  std::u32string hint;
  for (int c = 0; c < 21; ++c) hint += terminal.At(Screen::kRows, c).ch;
  EXPECT_EQ(hint, U"Press Enter to go on.");
  EXPECT_TRUE(terminal.At(Screen::kRows, 0).dim);
  display.ShowWait(screen, "Press Enter to go on.");
  EXPECT_EQ(piped.Taken(), "");
  display.ShowWait(screen, "Type a number");
  ASSERT_TRUE(terminal.Feed(piped.Taken())) << terminal.Problem();
  EXPECT_EQ(terminal.At(Screen::kRows, 13).ch, U' ') << "the longer hint was not erased";
  EXPECT_EQ(terminal.row, 0);
  EXPECT_EQ(terminal.column, 21);

  // A frame of many changes, weighed against a redraw and sent as changes,
  // still takes the hint away when nothing is awaited.
  for (int i = 0; i < 300; ++i) screen.Put(static_cast<uint8_t>('a' + i % 26));
  display.ShowWait(screen, "");
  ASSERT_TRUE(terminal.Feed(piped.Taken())) << terminal.Problem();
  for (int c = 0; c < 100; ++c) ASSERT_EQ(terminal.At(Screen::kRows, c).ch, U' ') << c;

  display.ShowWait(screen, "Type a number");
  display.Finish(screen, "");
  ASSERT_TRUE(terminal.Feed(piped.Taken())) << terminal.Problem();
  for (int c = 0; c < 100; ++c) ASSERT_EQ(terminal.At(Screen::kRows, c).ch, U' ');
  EXPECT_EQ(terminal.At(0, 0).ch, U'W');
  EXPECT_TRUE(terminal.cursor_visible);
}

// The rows below the cursor that the letter left blank get the terminal's
// own colours back, so that a light terminal shows no black block under the
// shell's prompt; rows with text stay as they are.
TEST(TtyDisplay, TheRowsLeftBlankGetTheTerminalsColoursBack) {
  Screen screen;
  screen.SetTextAttribute(0x0F);
  screen.Clear();
  Type(screen, "Menu\r\n\r\nWhat is your choice? 99\r\n");
  Piped piped(25, 80);
  piped.display().Finish(screen, "");
  ReplayTerminal terminal(25, 80);
  ASSERT_TRUE(terminal.Feed(piped.Taken())) << terminal.Problem();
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
  Piped piped(10, 40);
  Screen screen;
  piped.display().ShowWait(screen, "");
  piped.display().Finish(screen, "Runtime error 002 at 1234:0042.");
  const std::string sent = piped.Taken();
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
    Piped piped(c.rows, c.columns);
    TtyDisplay& display = piped.display();
    Screen screen;
    for (const char* line : {"one", "two", "Runtime error 002 at 1234:0042."}) {
      Type(screen, line);
      screen.Put('\r');
      screen.Put('\n');
    }
    display.ShowWait(screen, "");
    display.Finish(screen, "Runtime error 002 at 1234:0042.");
    const size_t room = display.PlaceHostLine();
    const std::string sent = piped.Taken();
    EXPECT_EQ(room, c.room) << c.rows << "x" << c.columns;
    ReplayTerminal terminal(c.rows, c.columns);
    terminal.Feed(sent);
    EXPECT_EQ(terminal.row, c.cursor_row) << c.rows << "x" << c.columns;
    EXPECT_EQ(terminal.column, 0);
  }
}

}  // namespace
}  // namespace letter
