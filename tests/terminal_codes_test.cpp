#include "terminal/terminal_codes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace letter {
namespace {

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
