#include "terminal/stream_keyboard.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace letter {
namespace {

using Input = KeyDecoder::Input;

// Keys from a pipe the test writes into; closed, the input ends as a
// script's does.
class Piped {
 public:
  explicit Piped(Input input) {
    EXPECT_EQ(pipe(fds_), 0);
    keys_.emplace(fds_[0], true, StreamKeyboard::AtEnd::kBreak, input);
  }
  ~Piped() {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void Write(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void End() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  StreamKeyboard& keys() { return *keys_; }
  // Every key up to the end of the input, which is Ctrl-Break.
  std::vector<Key> Rest() {
    End();
    std::vector<Key> keys;
    for (Key key = 0; key != kKeyBreak;) keys.push_back(key = keys_->ReadKey());
    return keys;
  }

 private:
  int fds_[2] = {-1, -1};
  std::optional<StreamKeyboard> keys_;
};

// In a terminal Ctrl-C acts ahead of the keys typed before it, as the
// terminal's own interrupt did; a script's keys keep their order.
TEST(StreamKeyboard, ACtrlCGoesAheadOfTheKeysBeforeItInATerminal) {
  Piped terminal(Input::kTerminal);
  terminal.Write("12\r\x03" "3");
  EXPECT_TRUE(terminal.keys().BreakTyped());
  EXPECT_EQ(terminal.keys().ReadKey(), kKeyBreak);

  Piped script(Input::kHeadless);
  script.Write("12\r\x03" "3");
  EXPECT_EQ(script.Rest(), (std::vector<Key>{'1', '2', kKeyEnter, kKeyBreak}));
}

// Bytes that wait but stand for no key (the tail of a pasted line, cut at
// what the line input holds) are no key ready: the frame before the wait
// must not be skipped for them.
TEST(StreamKeyboard, BytesThatMakeNoKeyAreNoKeyReady) {
  Piped terminal(Input::kTerminal);
  terminal.Write("\x1b[200~" + std::string(Console::kLineLimit, 'x'));
  ASSERT_TRUE(terminal.keys().KeyReady());
  for (int typed = 0; typed < Console::kLineLimit; ++typed) ASSERT_EQ(terminal.keys().ReadKey(), 'x');
  terminal.Write(std::string(500, 'x'));
  EXPECT_FALSE(terminal.keys().KeyReady());
  terminal.Write("\x1b[201~\r");
  EXPECT_TRUE(terminal.keys().KeyReady());
  EXPECT_EQ(terminal.keys().ReadKey(), kKeyEnter);
}

// What the terminal held when the letter took it over was typed in its
// cooked modes, which may have made a line feed of each Enter.
TEST(StreamKeyboard, KeysTypedBeforeTheLetterWasUp) {
  struct Case {
    bool line_feed_was_enter;
    std::vector<Key> keys;
  };
  for (const Case& c : {Case{true, {'9', kKeyEnter, '9', kKeyEnter, kKeyBreak}},
                        Case{false, {'9', '\n', '9', kKeyEnter, kKeyBreak}}}) {
    Piped terminal(Input::kTerminal);
    terminal.Write("9\n");
    terminal.keys().TakeTypedAhead(c.line_feed_was_enter);
    terminal.Write("9\r");  // typed once the letter was up
    EXPECT_EQ(terminal.Rest(), c.keys) << c.line_feed_was_enter;
  }
}

// Keys typed ahead beyond what the letter keeps wait in the terminal, read
// as there is room, and none is lost: the letter looks at its input at
// every frame, long before it has used what it took.
TEST(StreamKeyboard, KeysTypedFarAheadAllArrive) {
  Piped terminal(Input::kTerminal);
  std::string typed;
  for (size_t key = 0; key < 3 * KeyDecoder::kMostWaiting; ++key) typed += static_cast<char>('0' + key % 10);
  terminal.Write(typed + "\r");
  for (int look = 0; look < 5; ++look) EXPECT_TRUE(terminal.keys().KeyReady());
  std::vector<Key> expected(typed.begin(), typed.end());
  expected.push_back(kKeyEnter);
  expected.push_back(kKeyBreak);  // the end of the input
  EXPECT_EQ(terminal.Rest(), expected);
}

}  // namespace
}  // namespace letter
