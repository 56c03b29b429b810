/*
 * Feeds byte strings to KeyDecoder and compares the keys that come out, as terminal input and as
 * headless input. Bytes go in through Feed, Flush tells the decoder that nothing more follows, and
 * Drain takes the keys out through Next. The table tests go through Decode, which uses two fresh
 * decoders for each case. Tests of Pending, InPaste and BreakWaiting drive a decoder by hand,
 * since those answers change from call to call.
 */
#include "terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"

namespace letter {

namespace {

using Input = KeyDecoder::Input;

// Takes the keys out of the decoder, so BreakWaiting has to be asked before this call: it is false
// once the Break is taken.
std::vector<Key> Drain(KeyDecoder& decoder) {
  std::vector<Key> keys;
  Key key;
  while (decoder.Next(&key)) keys.push_back(key);
  return keys;
}

// The keys of `bytes` fed at once; fed a byte at a time they must be the same,
// since a read may end anywhere.
std::vector<Key> Decode(const std::string& bytes, Input input = Input::kTerminal, bool utf8 = true) {
  KeyDecoder whole(utf8, input);
  whole.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // A trailing ESC may still begin a sequence, so the decoder holds it as Pending; Flush is what
  // settles it as the kKeyEscape of the "lone esc" case.
  whole.Flush();
  KeyDecoder split(utf8, input);
  for (char byte : bytes) split.Feed(reinterpret_cast<const uint8_t*>(&byte), 1);
  split.Flush();
  std::vector<Key> keys = Drain(whole);
  EXPECT_EQ(Drain(split), keys) << "fed a byte at a time";
  return keys;
}

std::vector<Key> Typed(const std::string& text) { return std::vector<Key>(text.begin(), text.end()); }

struct Case {
  const char* name;
  std::string bytes;
  std::vector<Key> keys;
};

TEST(KeyDecoder, DecodesWhatATerminalSends) {
  // Literals are split where a hex digit follows a hex escape: "\x1b" "a" in one piece would read
  // as the single escape \x1ba. The three bytes after "\x1b[M" belong to the mouse report, so ESC
  // and CR there are no keys. A broken sequence loses its start but not the byte that broke it:
  // "\x1b[1\r" still gives Enter.
  const Case cases[] = {
      {"printable", "a1 ~", {'a', '1', ' ', '~'}},
      {"enter is cr, with or without lf", "\r\r\n", {kKeyEnter, kKeyEnter}},
      {"a lone lf is ctrl-j", "\n1\n\n", {'\n', '1', '\n', '\n'}},
      {"backspace as 127 or 8", "\x7f\b", {kKeyBackspace, kKeyBackspace}},
      {"ctrl-c is break", "1\x03", {'1', kKeyBreak}},
      {"control keys as themselves", "\x01\x04\x06\x13\x1a\t", {1, 4, 6, 19, 26, 9}},
      {"lone esc", "\x1b", {kKeyEscape}},
      {"esc esc", "\x1b\x1b", {kKeyEscape, kKeyEscape}},
      {"arrows and function keys vanish", "\x1b[A\x1bOP\x1b[15~\x1b[1;5C7", {'7'}},
      {"ss3 with modifiers vanishes", "\x1bO2P\x1bO5A\x1bO1;2Q7", {'7'}},
      {"linux console function key", "\x1b[[A8", {'8'}},
      {"x10 mouse takes three bytes of any value", "\x1b[M#99\x1b[M\x1b\r\xff" "7", {'7'}},
      {"sgr mouse press and release", "\x1b[<0;12;5M\x1b[<64;120;40m7", {'7'}},
      {"urxvt mouse", "\x1b[32;12;5M7", {'7'}},
      {"focus in and out", "\x1b[I\x1b[O7", {'7'}},
      {"alt and a key vanish", "\x1b" "a\x1b\xc3\xa9" "9", {'9'}},
      {"terminal strings vanish", "\x1b]0;title\x07\x1bPq#0\x1b\\5", {'5'}},
      {"utf-8 in code page 437", "\xc3\xa9\xc3\xbc\xc2\xa3\xe2\x96\x91", {0x82, 0x81, 0x9C, 0xB0}},
      {"utf-8 outside it is ignored", "\xe2\x82\xac\xf0\x9f\x98\x80" "a", {'a'}},
      {"control glyphs are not typed", "\xe2\x98\xba\xe2\x8c\x82", {}},
      {"broken utf-8 is ignored", "\xc3" "a\xff\x80" "b", {'a', 'b'}},
      {"broken csi gives back the byte", "\x1b[1\r", {kKeyEnter}},
      {"broken ss3 gives back the byte", "\x1bO2\r", {kKeyEnter}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

// Pasted text is typed, line by line, and nothing in it edits the line.
TEST(KeyDecoder, TypesPastedText) {
  const std::string begin = "\x1b[200~";
  const std::string end = "\x1b[201~";
  const std::string full_line(Console::kLineLimit, 'x');
  // For a full line plus "zzz\ny": the three z are past the limit and dropped, the line end still
  // counts as Enter, and y starts a new line.
  std::vector<Key> cut = Typed(full_line);
  cut.push_back(kKeyEnter);
  cut.push_back('y');
  std::vector<Key> cut_utf8(Console::kLineLimit, 0x82);
  cut_utf8.push_back(kKeyEnter);
  // Three characters over the limit, at two bytes each. A cut that counted bytes would keep only
  // about half of the kLineLimit keys that cut_utf8 expects.
  std::string e_acute;
  for (int i = 0; i < Console::kLineLimit + 3; ++i) e_acute += "\xc3\xa9";

  const Case cases[] = {
      {"line ends are enter", begin + "12\r34\n56\r\n78" + end,
       {'1', '2', kKeyEnter, '3', '4', kKeyEnter, '5', '6', kKeyEnter, '7', '8'}},
      {"control bytes are dropped", begin + "1\t2\x1b" "3\x7f\b\x03\x01\x13\x04\x06" "4" + end, {'1', '2', '3', '4'}},
      {"sequences inside vanish", begin + "\x1b[A1\x1bOP2" + end, {'1', '2'}},
      {"each line is cut", begin + full_line + "zzz\ny" + end, cut},
      {"the cut counts characters", begin + e_acute + "\r" + end, cut_utf8},
      {"keys act again after it", begin + "1" + end + "\x7f\t\x03", {'1', kKeyBackspace, '\t', kKeyBreak}},
      {"an esc before the end is dropped", begin + "1\x1b" + end + "2", {'1', '2'}},
      {"an end without a beginning is nothing", end + "\t", {'\t'}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
    // In a paste LF is Enter for both kinds of input, so one list of keys serves both. Outside a
    // paste they differ on LF, and no case puts one there.
    EXPECT_EQ(Decode(c.bytes, Input::kHeadless), c.keys) << c.name << ", headless";
  }
}

// Its end was lost: where the input pauses, it ends, and what it left half
// read goes with it.
TEST(KeyDecoder, APasteWithoutItsEndEndsWhereTheInputPauses) {
  for (Input input : {Input::kTerminal, Input::kHeadless}) {
    KeyDecoder decoder(true, input);
    const std::string pasted = "\x1b[200~12\x03\x7f\x1b[20";
    decoder.Feed(reinterpret_cast<const uint8_t*>(pasted.data()), pasted.size());
    EXPECT_TRUE(decoder.InPaste());
    decoder.EndPaste();
    EXPECT_FALSE(decoder.InPaste());
    EXPECT_FALSE(decoder.Pending());
    // Begins with "1~" because the paste stopped at "\x1b[20": had EndPaste kept that half, these
    // two bytes would complete the end marker "\x1b[201~" and vanish instead of being typed.
    // Backspace and Ctrl-C must act as keys again.
    const std::string typed = "1~\x7f\x03";
    decoder.Feed(reinterpret_cast<const uint8_t*>(typed.data()), typed.size());
    EXPECT_EQ(Drain(decoder), (std::vector<Key>{'1', '2', '1', '~', kKeyBackspace, kKeyBreak}));
  }
}

// Keys typed ahead beyond what is kept are dropped; a Ctrl-Break never is,
// and is known to be waiting behind them.
TEST(KeyDecoder, KeepsABreakBehindAFlood) {
  KeyDecoder decoder(true, Input::kTerminal);
  const std::string flood = std::string(KeyDecoder::kMostWaiting + 100, '7') + "\x03" + "8";
  decoder.Feed(reinterpret_cast<const uint8_t*>(flood.data()), flood.size());
  EXPECT_TRUE(decoder.BreakWaiting());
  std::vector<Key> keys = Drain(decoder);
  // kMostWaiting sevens and the Break, which is kept beyond the limit; the other 100 sevens and
  // the 8 are gone. It must be an ASSERT, since back() needs a key.
  ASSERT_EQ(keys.size(), KeyDecoder::kMostWaiting + 1);
  EXPECT_EQ(keys.back(), kKeyBreak);
  EXPECT_FALSE(decoder.BreakWaiting());
}

// A script has no timing and ends its lines with LF.
TEST(KeyDecoder, HeadlessInputHasLineFeedsAndNoAlt) {
  const Case cases[] = {
      {"lf is enter, cr lf one", "1\n2\r\n3\r", {'1', kKeyEnter, '2', kKeyEnter, '3', kKeyEnter}},
      {"esc and a key are two keys", "12\x1b" "99\r", {'1', '2', kKeyEscape, '9', '9', kKeyEnter}},
      {"esc before anything but [ and O", "\x1b]\x1b\xc3\xa9\x1b\x1b",
       {kKeyEscape, ']', kKeyEscape, 0x82, kKeyEscape, kKeyEscape}},
      {"sequences still vanish", "\x1b[A\x1bOP\x1bO2P\x1b[M#99" "5", {'5'}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes, Input::kHeadless), c.keys) << c.name;
}

TEST(KeyDecoder, WaitsForTheRestOfASequence) {
  for (const std::string sequence : {"\x1b[B", "\x1bO2P", "\x1b[M ab", "\x1b[<0;1;1M", "\x1b[200~"}) {
    for (Input input : {Input::kTerminal, Input::kHeadless}) {
      KeyDecoder decoder(true, input);
      for (size_t at = 0; at + 1 < sequence.size(); ++at) {
        decoder.Feed(reinterpret_cast<const uint8_t*>(&sequence[at]), 1);
        EXPECT_TRUE(decoder.Pending()) << sequence.substr(1) << " after " << at + 1 << " bytes";
      }
      decoder.Feed(reinterpret_cast<const uint8_t*>(&sequence.back()), 1);
      // Pending is about a half-read sequence, not an open paste: after the last byte of
      // "\x1b[200~" it is false although the paste has just begun.
      EXPECT_FALSE(decoder.Pending()) << sequence.substr(1);
      EXPECT_EQ(Drain(decoder), std::vector<Key>{}) << sequence.substr(1);
    }
  }
}

TEST(KeyDecoder, WithoutUtf8EachByteIsLatin1) {
  EXPECT_EQ(Decode("\xe9\xfc"), (std::vector<Key>{}));  // not UTF-8 at all
  // The same two bytes, now taken as whole characters: 0xE9 is e acute and 0xFC is u umlaut in
  // Latin-1, which code page 437 has at 0x82 and 0x81.
  EXPECT_EQ(Decode("\xe9\xfc", Input::kTerminal, false), (std::vector<Key>{0x82, 0x81}));
  EXPECT_EQ(Decode("\x1b[200~\xe9\x1b[201~", Input::kTerminal, false), (std::vector<Key>{0x82}));
}

}  // namespace
}  // namespace letter
