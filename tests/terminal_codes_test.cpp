#include "terminal/terminal_codes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "console/colors.hpp"

namespace letter {
namespace {

// Each look-up loads a terminal description that nobody else frees.
void ForgetTerminal();

// Descriptions of terminals that exist nowhere but here, compiled for the
// tests alone.
constexpr const char* kDescriptions = R"(
letter-string-cup|cursor addressing with string parameters,
	am, xenl, colors#8,
	clear=\E[H\E[2J, sgr0=\E[m, bold=\E[1m, blink=\E[5m,
	cup=\E[%p1%s;%p2%sH, setaf=\E[3%p1%dm, setab=\E[4%p1%dm,
	csr=\E[%p1%s;%p2%sr,
letter-string-colours|colours with string parameters,
	colors#256, clear=\E[H\E[2J, sgr0=\E[m,
	cup=\E[%i%p1%d;%p2%dH, setaf=\E[38;5;%p1%sm, setab=\E[48;5;%p1%:-3sm,
letter-string-length|a parameter's length and a parameter never passed as a string,
	colors#16, clear=\E[H\E[2J, sgr0=\E[m,
	cup=\E[%i%p1%l%d;%p2%dH, setaf=\E[%p1%{90}%+%dm, setab=\E[%p2%sm,
letter-far-parameters|parameters beyond the ones passed,
	colors#8, clear=\E[H\E[2J, sgr0=\E[m,
	cup=\E[%i%p1%d;%p2%d%p9%dH, setaf=\E[3%p1%d%p5%dm, setab=\E[4%p1%dm,
	csr=\E[%i%p1%d;%p2%d%p3%dr,
letter-characters|a cursor addressed with characters,
	clear=\EH\EJ, sgr0=\E[m,
	cup=\EY%p1%' '%+%c%p2%' '%+%c,
letter-16|sixteen colours,
	colors#16, clear=\E[H\E[2J, sgr0=\E[m, bold=\E[1m, blink=\E[5m,
	cup=\E[%i%p1%d;%p2%dH,
	setaf=\E[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m,
	setab=\E[%?%p1%{8}%<%t4%p1%d%e10%p1%{8}%-%d%;m,
letter-bold-only|no colours, and bold the only mark,
	clear=\E[H\E[2J, sgr0=\E[m, bold=\E[1m,
	cup=\E[%i%p1%d;%p2%dH,
letter-bare|no colours and no marks,
	clear=\E[H\E[2J, sgr0=\E[m,
	cup=\E[%i%p1%d;%p2%dH,
letter-no-cup|no cursor addressing,
	am, bel=^G, sgr0=\E[m,
letter-paste|says it takes bracketed paste,
	clear=\E[H\E[2J, sgr0=\E[m, cup=\E[%i%p1%d;%p2%dH,
	BE=\E[?2004h, BD=\E[?2004l, PS=\E[200~, PE=\E[201~,
)";

class TerminalCodesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char folder[] = "/tmp/letter-terminfo-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    std::ofstream(folder_ + "/letter.src") << kDescriptions;
    const std::string command = "tic -x -o " + folder_ + " " + folder_ + "/letter.src 2>/dev/null";
    compiled_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

  void SetUp() override {
    for (const char* name : {"TERM", "TERMINFO"}) {
      const char* value = std::getenv(name);
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    fd_ = open("/dev/null", O_WRONLY);
  }
  void TearDown() override {
    close(fd_);
    const char* names[] = {"TERM", "TERMINFO"};
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(names[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(names[i]);
      }
    }
  }

  // The codes of `term`, from the system's descriptions or the tests' own.
  TerminalCodes For(const char* term) {
    setenv("TERM", term, 1);
    setenv("TERMINFO", folder_.c_str(), 1);  // looked in first, then the system's
    TerminalCodes codes = TerminalCodes::ForTerminal(fd_);
    ForgetTerminal();
    return codes;
  }

  static std::string folder_;
  static bool compiled_;
  std::vector<std::optional<std::string>> saved_;
  int fd_ = -1;
};

std::string TerminalCodesTest::folder_;
bool TerminalCodesTest::compiled_ = false;

#define NEED_DESCRIPTIONS() \
  if (!compiled_) GTEST_SKIP() << "tic could not compile the test's terminal descriptions"

// Terminals whose terminfo entries ask for delays: what reaches the terminal
// must be the sequences alone, or "$<5>" appears on the screen.
TEST_F(TerminalCodesTest, CarryNoTerminfoDelays) {
  for (const char* term : {"vt100", "vt220", "vt52", "linux", "xterm", "ansi"}) {
    TerminalCodes codes = For(term);
    std::string all = codes.clear + codes.reset + codes.blink + codes.bold + codes.underline + codes.standout +
                      codes.bell + codes.show_cursor + codes.MoveTo(0, 0) + codes.MoveTo(24, 79);
    for (int attribute = 0; attribute < 256; ++attribute)
      codes.AttributeChange(all, std::nullopt, static_cast<uint8_t>(attribute));
    EXPECT_EQ(all.find("$<"), std::string::npos) << term << ": " << all;
    EXPECT_NE(codes.MoveTo(24, 79), "") << term;
  }
}

// A description that would have terminfo read a number as a string gets the
// ANSI form of that capability, and its other capabilities as it gives them.
TEST_F(TerminalCodesTest, DescriptionsWithStringParametersFallBackToAnsi) {
  NEED_DESCRIPTIONS();
  const struct {
    const char* term;
    std::string move;                 // MoveTo(2, 4)
    std::string yellow, blue_behind;  // Foreground(Yellow), Background(Blue)
    std::string region;               // ScrollRegion(0, 22)
  } cases[] = {
      {"letter-string-cup", "\x1b[3;5H", "\x1b[33m", "\x1b[44m", "\x1b[1;23r"},
      {"letter-string-colours", "\x1b[3;5H", "\x1b[38;5;227m", "\x1b[48;5;19m", ""},
      {"letter-string-length", "\x1b[3;5H", "\x1b[101m", "\x1b[44m", ""},
      {"letter-far-parameters", "\x1b[3;50H", "\x1b[330m", "\x1b[44m", "\x1b[1;230r"},
      {"letter-characters", "\x1bY\"$", "", "", ""},
  };
  for (const auto& c : cases) {
    TerminalCodes codes = For(c.term);
    EXPECT_TRUE(codes.can_address_cursor) << c.term;
    EXPECT_EQ(codes.MoveTo(2, 4), c.move) << c.term;
    EXPECT_EQ(codes.Foreground(Yellow), c.yellow) << c.term;
    EXPECT_EQ(codes.Background(Blue), c.blue_behind) << c.term;
    EXPECT_EQ(codes.ScrollRegion(0, 22), c.region) << c.term;
  }
}

TEST_F(TerminalCodesTest, TellsATerminalThatCannotPlaceItsCursor) {
  NEED_DESCRIPTIONS();
  EXPECT_FALSE(For("dumb").can_address_cursor);
  EXPECT_FALSE(For("letter-no-cup").can_address_cursor);
  EXPECT_TRUE(For("vt100").can_address_cursor);
  EXPECT_TRUE(For("nosuchterminal").can_address_cursor);  // taken for ANSI
}

TEST_F(TerminalCodesTest, BracketedPasteWhereTheTerminalTakesIt) {
  NEED_DESCRIPTIONS();
  for (const char* term : {"letter-paste", "xterm", "tmux-256color", "nosuchterminal"}) {
    TerminalCodes codes = For(term);
    EXPECT_EQ(codes.paste_on, "\x1b[?2004h") << term;
    EXPECT_EQ(codes.paste_off, "\x1b[?2004l") << term;
  }
  for (const char* term : {"vt100", "linux", "letter-bare"}) {
    TerminalCodes codes = For(term);
    EXPECT_EQ(codes.paste_on + codes.paste_off, "") << term;
  }
}

TEST(TerminalCapabilities, ExpandOnlyWhatTakesNumbers) {
  const struct {
    std::string capability;
    std::optional<std::string> expanded;  // of (2, 4)
  } cases[] = {
      {"\x1b[%i%p1%d;%p2%dH", "\x1b[3;5H"},
      {"\x1b[%p1%02d%p2%3d", "\x1b[02  4"},
      {"%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;", "32"},
      {"%p1%p2%+%d and %p9%d", "6 and 0"},
      {"100%%", "100%"},
      {"\x1b[%p1%dm$<5>", "\x1b[2m"},
      {"%p1%s", std::nullopt},
      {"%p2%l%d", std::nullopt},
      {"%p1%:-3s", std::nullopt},
      {"%p1%.2s", std::nullopt},
      {"%%s", std::nullopt},  // a literal "%s" is refused too: no terminal needs one
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandNumbers(c.capability, 2, 4), c.expanded) << c.capability;
}

// What an attribute change leaves the terminal showing, as an ANSI terminal
// keeps it: colours and the four marks.
struct Rendition {
  int foreground = -1;
  int background = -1;
  bool bold = false, underline = false, standout = false, blink = false;
  bool operator==(const Rendition&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rendition& r) {
  return out << "fg " << r.foreground << " bg " << r.background << (r.bold ? " bold" : "")
             << (r.underline ? " underline" : "") << (r.standout ? " standout" : "") << (r.blink ? " blink" : "");
}

void Replay(const std::string& bytes, Rendition& r) {
  for (size_t at = 0; at < bytes.size();) {
    // Shift in and the choice of ASCII for G0, part of some terminals' reset.
    if (bytes[at] == '\x0f') {
      ++at;
      continue;
    }
    if (bytes.compare(at, 3, "\x1b(B") == 0) {
      at += 3;
      continue;
    }
    ASSERT_EQ(bytes.compare(at, 2, "\x1b["), 0) << "not an SGR sequence at " << at << " of " << bytes;
    const size_t end = bytes.find('m', at);
    ASSERT_NE(end, std::string::npos);
    std::vector<int> numbers;
    std::string number;
    for (char c : bytes.substr(at + 2, end - at - 2) + ";") {
      if (c == ';') {
        numbers.push_back(number.empty() ? 0 : std::stoi(number));
        number.clear();
      } else {
        number += c;
      }
    }
    for (size_t k = 0; k < numbers.size(); ++k) {
      const int n = numbers[k];
      if (n == 0) {
        r = Rendition{};
      } else if (n == 1) {
        r.bold = true;
      } else if (n == 4) {
        r.underline = true;
      } else if (n == 5) {
        r.blink = true;
      } else if (n == 7) {
        r.standout = true;
      } else if ((n == 38 || n == 48) && k + 2 < numbers.size()) {
        (n == 38 ? r.foreground : r.background) = numbers[k + 2];
        k += 2;
      } else if (n >= 30 && n <= 37) {
        r.foreground = n - 30;
      } else if (n >= 90 && n <= 97) {
        r.foreground = n - 90 + 8;
      } else if (n >= 40 && n <= 47) {
        r.background = n - 40;
      } else if (n >= 100 && n <= 107) {
        r.background = n - 100 + 8;
      } else {
        FAIL() << "unexpected SGR " << n << " in " << bytes;
      }
    }
    at = end + 1;
  }
}

// From a terminal showing anything at all.
Rendition Fresh(const TerminalCodes& codes, uint8_t attribute) {
  Rendition r{200, 200, true, true, true, true};
  std::string bytes;
  codes.AttributeChange(bytes, std::nullopt, attribute);
  Replay(bytes, r);
  return r;
}

const char* const kKinds[] = {"xterm-256color", "letter-16", "xterm", "vt100", "letter-bold-only", "letter-bare"};

TEST_F(TerminalCodesTest, AChangeFromAnyAttributeEqualsOneFromNothing) {
  NEED_DESCRIPTIONS();
  for (const char* term : kKinds) {
    TerminalCodes codes = For(term);
    std::vector<Rendition> fresh;
    for (int to = 0; to < 256; ++to) fresh.push_back(Fresh(codes, static_cast<uint8_t>(to)));
    for (int from = 0; from < 256; ++from) {
      for (int to = 0; to < 256; ++to) {
        Rendition r = fresh[static_cast<size_t>(from)];
        std::string bytes;
        codes.AttributeChange(bytes, static_cast<uint8_t>(from), static_cast<uint8_t>(to));
        Replay(bytes, r);
        ASSERT_EQ(r, fresh[static_cast<size_t>(to)]) << term << ": from " << from << " to " << to;
        if (from == to) {
          ASSERT_EQ(bytes, "") << term;
        }
      }
    }
  }
}

// What the letter tells apart by colour stays apart wherever the terminal has
// anything to show it with: Yellow titles from White ones, the LightRed
// header and the blinking footer from Light Gray text, and the footer blinks
// wherever something can.
TEST_F(TerminalCodesTest, KeepsTheLettersColoursApart) {
  NEED_DESCRIPTIONS();
  const uint8_t footer = Blink | LightGreen;
  for (const char* term : kKinds) {
    if (std::string(term) == "letter-bare") continue;
    TerminalCodes codes = For(term);
    EXPECT_NE(Fresh(codes, Yellow), Fresh(codes, White)) << term;
    EXPECT_NE(Fresh(codes, LightRed), Fresh(codes, LightGray)) << term;
    EXPECT_NE(Fresh(codes, footer), Fresh(codes, LightGray)) << term;
    EXPECT_TRUE(codes.blink.empty() || Fresh(codes, footer).blink) << term;
  }
  // Without colours, as a vt100 shows them.
  TerminalCodes vt100 = For("vt100");
  EXPECT_EQ(Fresh(vt100, LightGray), Rendition{});
  EXPECT_EQ(Fresh(vt100, White), (Rendition{-1, -1, true, false, false, false}));
  EXPECT_EQ(Fresh(vt100, Yellow), (Rendition{-1, -1, true, true, false, false}));
  EXPECT_EQ(Fresh(vt100, footer), (Rendition{-1, -1, true, false, false, true}));
  // With bold alone, White gives way so that Yellow can have it; nothing
  // blinks, so the footer stands out in bold.
  TerminalCodes bold_only = For("letter-bold-only");
  EXPECT_EQ(Fresh(bold_only, White), Rendition{});
  EXPECT_EQ(Fresh(bold_only, Yellow), (Rendition{-1, -1, true, false, false, false}));
  EXPECT_EQ(Fresh(bold_only, LightGray | Blink), (Rendition{-1, -1, true, false, false, false}));
  // Eight colours: bright ones are bold.
  TerminalCodes xterm = For("xterm");
  EXPECT_EQ(Fresh(xterm, Yellow), (Rendition{3, 0, true, false, false, false}));
  EXPECT_EQ(Fresh(xterm, White), (Rendition{7, 0, true, false, false, false}));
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

namespace letter {
namespace {

// A direct-colour terminal takes red, green and blue in one number: the PC's
// own colours, not palette indices read as colours.
TEST(TerminalCodes, DirectColourGetsThePcColoursThemselves) {
  TerminalDescription direct;
  direct.term = "letter-direct";
  direct.cup = "\x1b[%i%p1%d;%p2%dH";
  direct.sgr0 = "\x1b[m";
  direct.clear = "\x1b[H\x1b[2J";
  direct.setaf = "\x1b[38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%dm";
  direct.setab = "\x1b[48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%dm";
  direct.colors = 0x1000000;
  const TerminalCodes codes = TerminalCodes::FromDescription(direct);
  EXPECT_EQ(codes.Foreground(LightRed), "\x1b[38;2;255;85;85m");
  EXPECT_EQ(codes.Foreground(Brown), "\x1b[38;2;170;85;0m");
  EXPECT_EQ(codes.Background(Black), "\x1b[48;2;0;0;0m");
}

}  // namespace
}  // namespace letter
