#include "terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace letter {
namespace {

std::vector<Key> Decode(const std::string& bytes, bool utf8 = true, bool flush = true) {
  KeyDecoder decoder(utf8);
  decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (flush) decoder.Flush();
  std::vector<Key> keys;
  Key key;
  while (decoder.Next(&key)) keys.push_back(key);
  return keys;
}

TEST(KeyDecoder, DecodesWhatATerminalSends) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"printable", "a1 ~", {'a', '1', ' ', '~'}},
      {"enter as cr, lf or both", "\r\n\r\n\n", {kKeyEnter, kKeyEnter, kKeyEnter}},
      {"lf then cr is two", "\n\r", {kKeyEnter, kKeyEnter}},
      {"backspace as 127 or 8", "\x7f\b", {kKeyBackspace, kKeyBackspace}},
      {"ctrl-c is break", "1\x03", {'1', kKeyBreak}},
      {"control keys as themselves", "\x01\x04\x06\x13\x1a\t", {1, 4, 6, 19, 26, 9}},
      {"lone esc", "\x1b", {kKeyEscape}},
      {"esc esc", "\x1b\x1b", {kKeyEscape, kKeyEscape}},
      {"arrows and function keys vanish", "\x1b[A\x1bOP\x1b[15~\x1b[1;5C7", {'7'}},
      {"linux console function key", "\x1b[[A8", {'8'}},
      {"alt and a key vanish", "\x1b" "a\x1b\xc3\xa9" "9", {'9'}},
      {"terminal strings vanish", "\x1b]0;title\x07\x1bPq#0\x1b\\5", {'5'}},
      {"utf-8 in code page 437", "\xc3\xa9\xc3\xbc\xc2\xa3\xe2\x96\x91", {0x82, 0x81, 0x9C, 0xB0}},
      {"utf-8 outside it is ignored", "\xe2\x82\xac\xf0\x9f\x98\x80" "a", {'a'}},
      {"control glyphs are not typed", "\xe2\x98\xba\xe2\x8c\x82", {}},
      {"broken utf-8 is ignored", "\xc3" "a\xff\x80" "b", {'a', 'b'}},
      {"broken csi gives back the byte", "\x1b[1\r", {kKeyEnter}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder, WaitsForTheRestOfASequence) {
  KeyDecoder decoder(true);
  decoder.Feed(reinterpret_cast<const uint8_t*>("\x1b"), 1);
  EXPECT_TRUE(decoder.Pending());
  Key key;
  EXPECT_FALSE(decoder.Next(&key));
  decoder.Feed(reinterpret_cast<const uint8_t*>("[B"), 2);
  EXPECT_FALSE(decoder.Pending());
  EXPECT_FALSE(decoder.Next(&key));
}

TEST(KeyDecoder, WithoutUtf8EachByteIsLatin1) {
  EXPECT_EQ(Decode("\xe9\xfc"), (std::vector<Key>{}));  // not UTF-8 at all
  EXPECT_EQ(Decode("\xe9\xfc", false), (std::vector<Key>{0x82, 0x81}));
}

}  // namespace
}  // namespace letter
