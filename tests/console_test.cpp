/*
 * Runs the text console against a scripted keyboard and a recording display, and judges it by the
 * cells, cursor and attributes left on its 25 by 80 screen. The first tests write bytes straight
 * to a Screen; the later ones go through Console, which echoes the keys it reads onto its own
 * screen, so one script checks both the value returned and what the user would see. Keys are
 * queued before the read that takes them. Tables of cases drive the writing rules, the line
 * editing and the number parsing, and single tests cover scrolling, colours and interrupts.
 */
#include "console/console.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/colors.hpp"
#include "support/display.hpp"
#include "support/keyboard.hpp"

namespace letter {
namespace {

using testing::RecordingDisplay;
using testing::ScriptedKeyboard;

// The text comes back as UTF-8 without the blanks at its end, so an untouched row equals "".
std::string Row(const Screen& screen, int row) { return RowText(screen, row); }

// --- The screen's writing rules -------------------------------------------

struct WriteCase {
  const char* name;
  std::string bytes;
  int row, column;         // the cursor afterwards
  std::string first_rows;  // rows 0 and 1 joined by '|'
};

// GoogleTest finds this by the type's namespace and prints a failing case by its name; without it
// the struct would be shown as raw bytes.
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class ScreenWriting : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ScreenWriting, PutsBytesAsThePcDoes) {
  const WriteCase& c = GetParam();
  Screen screen;
  for (char byte : c.bytes) screen.Put(static_cast<uint8_t>(byte));
  EXPECT_EQ(screen.CursorRow(), c.row);
  EXPECT_EQ(screen.CursorColumn(), c.column);
  EXPECT_EQ(Row(screen, 0) + "|" + Row(screen, 1), c.first_rows);
}

// The glyph case gives its length, 5, because the NUL inside would otherwise end the string early.
// Each of those five bytes fills one cell, which leaves the cursor in column 5. The lambda makes
// the case names part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rules, ScreenWriting,
    ::testing::Values(
        WriteCase{"CarriageReturnGoesToColumnOne", "abc\rX", 0, 1, "Xbc|"},
        WriteCase{"LineFeedKeepsTheColumn", "abc\nX", 1, 4, "abc|   X"},
        WriteCase{"BackspaceErasesNothing", "abc\b\bX", 0, 2, "aXc|"},
        WriteCase{"BackspaceStopsAtColumnOne", "\b\bX", 0, 1, "X|"},
        WriteCase{"BellShowsNothing", "a\ab", 0, 2, "ab|"},
        WriteCase{"TabEscAndNulAreGlyphs", std::string("\t\x1b\0\x01\x7f", 5), 0, 5, "○← ☺⌂|"},
        WriteCase{"ColumnEightyMovesOnAtOnce", std::string(80, 'x'), 1, 0, std::string(80, 'x') + "|"},
        WriteCase{"EightyOneWraps", std::string(80, 'x') + "y", 1, 1, std::string(80, 'x') + "|y"}),
    [](const auto& test) { return test.param.name; });

TEST(Screen, ScrollsAtTheBottomWithTheNewRowInTheCurrentAttribute) {
  Screen screen;
  // A to Y fill rows 0 to 24, and the line feed after Y already scrolls once: A is lost and Y
  // moves to row 23, above a new row in attribute 07.
  for (int i = 0; i < 25; ++i) {
    screen.Put(static_cast<uint8_t>('A' + i));
    screen.Put('\r');
    screen.Put('\n');
  }
  screen.SetTextAttribute(0x1E);
  // The second scroll brings C to the top and Y to row 22. The blank row from the first scroll
  // moves up to 23 and keeps its 07; only the new row 24 takes 1E.
  screen.Put('\n');  // and once more in another colour
  EXPECT_EQ(Row(screen, 0), "C");
  EXPECT_EQ(Row(screen, 22), "Y");
  EXPECT_EQ(Row(screen, 23), "");
  EXPECT_EQ(screen.At(23, 0).attribute, 0x07);
  EXPECT_EQ(screen.At(24, 79).attribute, 0x1E);
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.Scrolls(), 2u);
}

TEST(Screen, WritingTheBottomRightCellScrollsAtOnce) {
  Screen screen;
  for (int i = 0; i < 24; ++i) screen.Put('\n');
  screen.Put('\r');
  // The 80th z fills the last cell and scrolls without waiting for another character, so the full
  // row is found at 23.
  for (int i = 0; i < 80; ++i) screen.Put('z');
  EXPECT_EQ(Row(screen, 23), std::string(80, 'z'));
  EXPECT_EQ(Row(screen, 24), "");
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.CursorColumn(), 0);
}

TEST(Screen, ClearBlanksInTheCurrentAttribute) {
  Screen screen;
  screen.Put('x');
  screen.SetTextAttribute(0x0F);
  screen.Clear();
  EXPECT_EQ(screen.At(0, 0), (Cell{' ', 0x0F}));
  EXPECT_EQ(screen.At(24, 79), (Cell{' ', 0x0F}));
  EXPECT_EQ(screen.CursorRow(), 0);
  EXPECT_EQ(screen.CursorColumn(), 0);
}

// --- Colours and fields ---------------------------------------------------

TEST(Console, SetTextColorTakesBlinkFromTheHighBitsAndKeepsTheBackground) {
  ScriptedKeyboard keys;
  RecordingDisplay display;
  // In 0x97 the top bit is blink, 1 the background and 7 the text colour; dropping the blink
  // leaves 0x17.
  Console console(keys, display, 0x97);  // blinking LightGray on Blue, as found
  EXPECT_EQ(console.screen().TextAttribute(), 0x17);  // the text does not blink
  const struct {
    int colour;
    uint8_t attribute;
  } cases[] = {{White, 0x1F}, {138, 0x9A}, {Yellow + 16, 0x9E}, {0x7F, 0x9F}, {Black, 0x10}};
  // The low four bits give the text colour and a higher bit turns on blink: 138 is 0x8A and gives
  // 9A, Yellow + 16 is 0x1E and gives 9E. The background 1 stays throughout. All cases share one
  // console, so Black at the end also shows that blink goes off again after 9F.
  for (auto c : cases) {
    console.SetTextColor(c.colour);
    EXPECT_EQ(console.screen().TextAttribute(), c.attribute) << "colour " << c.colour;
  }
}

TEST(Console, WriteTextRightAlignsAndNeverCuts) {
  ScriptedKeyboard keys;
  RecordingDisplay display;
  Console console(keys, display);
  // The width counts the text too: 15 puts 13 blanks before "1:", and 6 puts two before "Quit". A
  // width below the text's length, zero or negative adds nothing.
  console.WriteText("1:", 15);
  console.WriteText("Quit", 6);
  console.WriteLine();
  console.WriteText("100)", 3);
  console.WriteText("Exit", 0);
  console.WriteLine();
  console.WriteText("", 3);
  console.WriteText("x", -4);
  EXPECT_EQ(Row(console.screen(), 0), std::string(13, ' ') + "1:  Quit");
  EXPECT_EQ(Row(console.screen(), 1), "100)Exit");
  EXPECT_EQ(Row(console.screen(), 2), "   x");
}

// --- The line input -------------------------------------------------------

struct LineCase {
  const char* name;
  std::vector<Key> keys;
  // Holds the bytes as typed, while echo is UTF-8: the keys 82 and E1 return as those two bytes
  // but show as éß.
  std::string line;  // what ReadLine returns
  std::string echo;  // what row 0 shows afterwards
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class LineInput : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineInput, EditsAsTheKeysSay) {
  const LineCase& c = GetParam();
  ScriptedKeyboard keys;
  for (Key key : c.keys) keys.Press(key);
  RecordingDisplay display;
  Console console(keys, display);
  EXPECT_EQ(console.ReadLine(), c.line);
  EXPECT_EQ(Row(console.screen(), 0), c.echo);
  // Enter moves to the start of the next row, which is row 1 as long as a case's echo stays
  // shorter than 80 columns.
  EXPECT_EQ(console.screen().CursorRow(), 1);
  EXPECT_EQ(console.screen().CursorColumn(), 0);
}

// A list given as then replaces the default Enter, so it has to end with kKeyEnter itself.
std::vector<Key> Typed(std::string_view text, std::vector<Key> then = {kKeyEnter}) {
  std::vector<Key> keys;
  // The cast keeps 0x82 from turning negative where char is signed.
  for (char c : text) keys.push_back(static_cast<uint8_t>(c));
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// Erasing only moves the end of the line back; the characters beyond it stay and can be brought
// back. After 123 and Esc, a 9 overwrites the 1, and Ctrl-F then adds the old 2 and 3, giving 923.
// In IgnoredKeys the 2 after kKeyExtended still counts, so that key does not swallow the next one.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineInput,
    ::testing::Values(
        LineCase{"Plain", Typed("12"), "12", "12"},
        LineCase{"EmptyLine", Typed(""), "", ""},
        LineCase{"BackspaceErases", Typed("123", {kKeyBackspace, kKeyEnter}), "12", "12"},
        LineCase{"CtrlSErases", Typed("123", {kKeyCtrlS, kKeyCtrlS, kKeyEnter}), "1", "1"},
        LineCase{"BackspaceOnEmptyDoesNothing", Typed("", {kKeyBackspace, '7', kKeyEnter}), "7", "7"},
        LineCase{"EscErasesAll", Typed("123", {kKeyEscape, '9', kKeyEnter}), "9", "9"},
        LineCase{"CtrlAErasesAll", Typed("123", {kKeyCtrlA, kKeyEnter}), "", ""},
        LineCase{"CtrlDBringsBackOne", Typed("123", {kKeyBackspace, kKeyBackspace, kKeyCtrlD, kKeyEnter}), "12", "12"},
        LineCase{"CtrlFBringsBackAll", Typed("123", {kKeyEscape, kKeyCtrlF, kKeyEnter}), "123", "123"},
        LineCase{"TypingOverKeepsTheRest", Typed("123", {kKeyEscape, '9', kKeyCtrlF, kKeyEnter}), "923", "923"},
        LineCase{"CtrlFWithNothingBeyond", Typed("12", {kKeyCtrlF, kKeyCtrlD, kKeyEnter}), "12", "12"},
        LineCase{"IgnoredKeys", Typed("1", {'\t', 26, 2, 5, 127, 0, kKeyExtended, '2', kKeyEnter}), "12", "12"},
        LineCase{"HighCharacters", Typed("\x82\xE1", {kKeyEnter}), "\x82\xE1", "éß"}),
    [](const auto& test) { return test.param.name; });

TEST(LineInput, TakesAtMost126Characters) {
  ScriptedKeyboard keys(std::string(130, '7') + "\r");
  RecordingDisplay display;
  Console console(keys, display);
  console.ReadLine();
  // the echo wraps over two rows and stops at 126
  EXPECT_EQ(Row(console.screen(), 0), std::string(80, '7'));
  // 126 characters are 80 on the first row and 46 on this one; the last four typed are neither
  // kept nor echoed.
  EXPECT_EQ(Row(console.screen(), 1), std::string(46, '7'));
  EXPECT_EQ(console.screen().CursorRow(), 2);
}

TEST(LineInput, BackspaceErasesAcrossTheWrap) {
  RecordingDisplay display;
  ScriptedKeyboard more;
  more.Type(std::string(60, '1'));  // up to column 81: one on the next row
  // The first erases the lone character on row 1, and the other two have to go back over the edge
  // to the end of row 0. That leaves 21 + 57 = 78 columns in use.
  for (int i = 0; i < 3; ++i) more.Press(kKeyBackspace);
  more.Type("\r");
  Console input(more, display);
  for (char c : std::string(21, 'p')) input.WriteChar(static_cast<uint8_t>(c));  // a prompt
  EXPECT_EQ(input.ReadLine(), std::string(57, '1'));
  EXPECT_EQ(Row(input.screen(), 0), std::string(21, 'p') + std::string(57, '1'));
  EXPECT_EQ(Row(input.screen(), 1), "");
}

TEST(LineInput, BackspaceErasesWhatScrolledUp) {
  ScriptedKeyboard keys;
  keys.Type(std::string(82, '1'));
  keys.Press(kKeyBackspace);
  keys.Press(kKeyBackspace);
  keys.Press(kKeyBackspace);
  keys.Type("\r");
  RecordingDisplay display;
  Console console(keys, display);
  // Starts the input on the bottom row. The 80th character scrolls the screen, so the line's first
  // 80 stand on row 23 and two on row 24; the third backspace must find its character one row
  // above where it was written.
  for (int i = 0; i < 24; ++i) console.WriteChar('\n');
  EXPECT_EQ(console.ReadLine(), std::string(79, '1'));
  EXPECT_EQ(Row(console.screen(), 23), std::string(79, '1'));
  EXPECT_EQ(Row(console.screen(), 24), "");
}

TEST(LineInput, CtrlFBringsBackTheLineReadBefore) {
  ScriptedKeyboard keys("42\r");
  // The first read stops at its Enter, so this key waits for the second. The typed characters
  // therefore have to outlast a call of ReadLine.
  keys.Press(kKeyCtrlF);
  keys.Type("\r");
  RecordingDisplay display;
  Console console(keys, display);
  EXPECT_EQ(console.ReadLine(), "42");
  EXPECT_EQ(console.ReadLine(), "42");
}

TEST(LineInput, EchoesInTheCurrentAttribute) {
  ScriptedKeyboard keys("7\r");
  RecordingDisplay display;
  Console console(keys, display);
  console.SetTextColor(Yellow);
  console.ReadLine();
  EXPECT_EQ(console.screen().At(0, 0), (Cell{'7', Yellow}));
}

// --- ReadChoice -----------------------------------------------------------

struct ChoiceCase {
  std::string typed;
  int expected;  // -1000: run-time error 106
};

// PrintToString quotes the text and escapes its carriage returns, which would otherwise upset the
// output.
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.typed); }

class Choices : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Choices, ParseAsAWholeNumber) {
  const ChoiceCase& c = GetParam();
  ScriptedKeyboard keys(c.typed);
  RecordingDisplay display;
  Console console(keys, display);
  if (c.expected == -1000) {
    try {
      // The place is passed in only to be reported: segment and offset come back in the message as
      // four hex digits each.
      console.ReadChoice(Place{0x1234, 0x0042});
      FAIL() << "no error for \"" << c.typed << "\"";
    } catch (const RunError& error) {
      EXPECT_EQ(error.code(), 106);
      EXPECT_EQ(error.Report(), "Runtime error 106 at 1234:0042.");
    }
  } else {
    EXPECT_EQ(console.ReadChoice(), c.expected) << "typed \"" << c.typed << "\"";
  }
}

// Must stay equal to the -1000 that the test body compares with.
constexpr int kError = -1000;

// The number is checked against 32 bits and then cut to its low 16, taken as signed: 65537 is
// 0x10001 and gives 1, 32768 gives -32768, and 2147483647 ends in FFFF and gives -1. Decimal stops
// at the signed limit, so 4294967295 fails, while $FFFFFFFF uses all 32 bits and passes. Blank
// lines are skipped until a token comes. Thirty zeros and 99 just fit into 32 characters; with two
// more zeros the 99 is cut off.
INSTANTIATE_TEST_SUITE_P(
    Tokens, Choices,
    ::testing::Values(ChoiceCase{"12 abc\r", 12}, ChoiceCase{"+3\r", 3}, ChoiceCase{"-7\r", -7},
                      ChoiceCase{"$1f\r", 31}, ChoiceCase{"$1F\r", 31}, ChoiceCase{"65537\r", 1},
                      ChoiceCase{"\r\r4\r", 4}, ChoiceCase{"   \r  99  \r", 99}, ChoiceCase{"1 2\r", 1},
                      ChoiceCase{"$FFFFFFFF\r", -1}, ChoiceCase{"$FFFF\r", -1}, ChoiceCase{"32768\r", -32768},
                      ChoiceCase{"2147483647\r", -1}, ChoiceCase{"-2147483648\r", 0},
                      ChoiceCase{std::string(30, '0') + "99\r", 99},
                      ChoiceCase{std::string(32, '0') + "99\r", 0},  // only 32 characters are taken
                      ChoiceCase{"12abc\r", kError}, ChoiceCase{"-\r", kError}, ChoiceCase{"$\r", kError},
                      ChoiceCase{"+\r", kError}, ChoiceCase{"4294967295\r", kError},
                      ChoiceCase{"2147483648\r", kError}, ChoiceCase{"-2147483649\r", kError},
                      ChoiceCase{"$100000000\r", kError}, ChoiceCase{"$1g\r", kError},
                      ChoiceCase{"-$10\r", kError}, ChoiceCase{"1.5\r", kError}, ChoiceCase{"\x82\r", kError}));

TEST(Choices, TheRestOfTheLineIsGone) {
  ScriptedKeyboard keys("1 2\r3\r");
  RecordingDisplay display;
  Console console(keys, display);
  EXPECT_EQ(console.ReadChoice(), 1);
  // Gives 3 and not 2, as the first call took its whole line and dropped what followed the token.
  EXPECT_EQ(console.ReadChoice(), 3);
}

// --- Ctrl-Break -----------------------------------------------------------

TEST(Break, AtAKeyReadWritesCaretCAndALineEnd) {
  ScriptedKeyboard keys("12");
  // Comes in the middle of a line, so the digits already echoed stay in front of the ^C and no
  // number is returned.
  keys.Press(kKeyBreak);
  RecordingDisplay display;
  Console console(keys, display);
  EXPECT_THROW(console.ReadChoice(), BreakStop);
  EXPECT_EQ(Row(console.screen(), 0), "12^C");
  EXPECT_EQ(console.screen().CursorRow(), 1);
  EXPECT_EQ(console.screen().CursorColumn(), 0);
}

TEST(Break, AFlagSetFromOutsideIsNoticedAtTheNextWrite) {
  ScriptedKeyboard keys;
  RecordingDisplay display;
  Console console(keys, display);
  // This is the type that the language lets a signal handler write. The console is given its
  // address, so a later change is seen without another call.
  volatile std::sig_atomic_t flag = 0;
  console.WatchInterrupts(&flag);
  console.WriteText("abc");
  flag = SIGINT;
  // The flag is looked at before the character is written, so the d never reaches the row.
  EXPECT_THROW(console.WriteChar('d'), BreakStop);
  EXPECT_EQ(Row(console.screen(), 0), "abc^C");
  // SIGINT ends in BreakStop like the Break key; SIGTERM comes as a SignalStop that carries the
  // signal's number.
  flag = SIGTERM;
  try {
    console.WriteChar('e');
    FAIL();
  } catch (const SignalStop& stop) {
    EXPECT_EQ(stop.signal(), SIGTERM);
  }
}

}  // namespace
}  // namespace letter
