/*
 * Checks how text is made fit to show or to paste into a shell. OutsideText takes UTF-8,
 * OutsideCp437Text takes code page 437, and both write controls as \xNN; ShellWord quotes a word
 * so that a shell reads back the same bytes.
 */
#include "console/outside_text.hpp"

#include <gtest/gtest.h>

namespace letter {
namespace {

struct Case {
  const char* name;
  std::string in;
  std::string out;
};

TEST(OutsideText, PrintableUtf8StaysAndEveryControlOrBadByteIsEscaped) {
  // A C1 control is written by its code, so "\xC2\x9B" becomes \x9B. Backslashes are doubled so
  // that typed text cannot pass for an escape.
  const Case cases[] = {
      {"plain", "disk/NEWSPAPR.DAT", "disk/NEWSPAPR.DAT"},
      {"accents and box drawing", "caf\xC3\xA9 \xE2\x95\x94", "caf\xC3\xA9 \xE2\x95\x94"},
      {"escape sequence", "evil\x1B]0;PWNED\x07", "evil\\x1B]0;PWNED\\x07"},
      {"line break", "a\nb\rc", "a\\x0Ab\\x0Dc"},
      {"DEL", "a\x7F", "a\\x7F"},
      {"C1 control as UTF-8", "a\xC2\x9B" "31m", "a\\x9B31m"},
      {"raw 8-bit CSI", "a\x9B" "31m", "a\\x9B31m"},
      {"lone continuation", "\x80", "\\x80"},
      {"cut sequence", "\xE2\x95", "\\xE2\\x95"},
      {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"backslash doubled", "a\\x1B", "a\\\\x1B"},
  };
  for (const Case& c : cases) EXPECT_EQ(OutsideText(c.in), c.out) << c.name;
}

TEST(OutsideText, TypedCp437IsShownAsItsGlyphs) {
  // 0x9B is the cent sign on the PC, and CSI to an 8-bit terminal.
  EXPECT_EQ(OutsideCp437Text("\x9B" "5"), "\xC2\xA2" "5");
  EXPECT_EQ(OutsideCp437Text("caf\x82"), "caf\xC3\xA9");
  // Code page 437 has a glyph for 0x1B too, but it is still escaped.
  EXPECT_EQ(OutsideCp437Text("a\x1B"), "a\\x1B");
}

TEST(ShellWord, ReadsBackAsTheSameBytes) {
  // Single quotes cannot hold a quote, so 'it'\''s' closes them, adds an escaped one and opens
  // them again.
  const Case cases[] = {
      {"plain", "disk/AC.DAT", "disk/AC.DAT"},
      {"option-like", "-rf", "./-rf"},
      {"space", "my disk/AC.DAT", "'my disk/AC.DAT'"},
      {"quote", "it's", "'it'\\''s'"},
      {"empty", "", "''"},
      {"control", "a\x1B" "b", "$'a\\x1Bb'"},
      {"control and quote", "it's\n", "$'it\\'s\\x0A'"},
      {"not UTF-8", "a\xFF", "$'a\\xFF'"},
      {"C1 control keeps both bytes", "\xC2\x9B", "$'\\xC2\\x9B'"},
      {"backslash", "a\\b", "$'a\\\\b'"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShellWord(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace letter
