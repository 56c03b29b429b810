#include "terminal/terminal_codes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace letter {
namespace {

// Each look-up loads a terminal description that nobody else frees.
void ForgetTerminal();

// Terminals whose terminfo entries ask for delays: what reaches the terminal
// must be the sequences alone, or "$<5>" appears on the screen.
TEST(TerminalCodes, CarryNoTerminfoDelays) {
  const char* saved = std::getenv("TERM");
  const std::string restore = saved != nullptr ? saved : "";
  int fd = open("/dev/null", O_WRONLY);
  for (const char* term : {"vt100", "vt220", "vt52", "linux", "xterm", "ansi"}) {
    setenv("TERM", term, 1);
    TerminalCodes codes = TerminalCodes::ForTerminal(fd);
    std::string all = codes.clear + codes.reset + codes.blink + codes.bold + codes.bell + codes.show_cursor +
                      codes.MoveTo(0, 0) + codes.MoveTo(24, 79);
    for (int colour = 0; colour < 16; ++colour) all += codes.Foreground(colour) + codes.Background(colour);
    EXPECT_EQ(all.find("$<"), std::string::npos) << term << ": " << all;
    EXPECT_NE(codes.MoveTo(24, 79), "") << term;
    ForgetTerminal();
  }
  close(fd);
  if (saved != nullptr) {
    setenv("TERM", restore.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

}  // namespace
}  // namespace letter

// Last: terminfo's header defines a macro for every capability name.
#include <curses.h>
#include <term.h>

namespace letter {
namespace {
void ForgetTerminal() {
  if (cur_term != nullptr) del_curterm(cur_term);
}
}  // namespace
}  // namespace letter
