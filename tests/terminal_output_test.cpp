#include "terminal/terminal_output.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "terminal/signals.hpp"

namespace letter {
namespace {

// A terminal that takes nothing more: a pipe, non-blocking, filled up.
struct StalledTerminal {
  int ends[2] = {-1, -1};
  StalledTerminal() {
    EXPECT_EQ(pipe(ends), 0);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const std::string block(4096, 'x');
    while (write(ends[1], block.data(), block.size()) > 0) {
    }
  }
  ~StalledTerminal() {
    close(ends[0]);
    close(ends[1]);
  }
};

// A write to a terminal whose output is suspended waits, and gives way to
// what is watched beside it (a key typed) or to a stop signal, after which it
// never waits again; the letter can then end.
TEST(TerminalOutput, AStalledWriteGivesWayToWhatItWatches) {
  StalledTerminal terminal;
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  TerminalOutput output(terminal.ends[1], false);
  int asked = 0;
  output.AlsoWatch(keys[0], [&] {
    char key = 0;
    EXPECT_EQ(read(keys[0], &key, 1), 1);
    ++asked;
    return key == 3 ? TerminalOutput::Watched::kGiveWay : TerminalOutput::Watched::kNothing;
  });
  ASSERT_EQ(write(keys[1], "a\x03", 2), 2);
  output.Write("a frame");
  EXPECT_EQ(asked, 2) << "a key that is no reason to stop is taken, and the wait goes on";
  EXPECT_TRUE(output.GaveUp());
  output.Write("another frame");  // returns at once
  close(keys[0]);
  close(keys[1]);
}

TEST(TerminalOutput, AStalledWriteGivesWayToAStopSignal) {
  StalledTerminal terminal;
  TerminalOutput output(terminal.ends[1], false);
  signals::stop = SIGTERM;
  output.Write("a frame");
  signals::stop = 0;
  EXPECT_TRUE(output.GaveUp());
}

}  // namespace
}  // namespace letter
