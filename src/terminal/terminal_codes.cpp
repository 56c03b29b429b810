#include "terminal/terminal_codes.hpp"

// terminfo's headers define a macro for every capability name; they stay in
// this file.
#include <curses.h>
#include <term.h>
#undef bell
#undef eat_newline_glitch
#undef back_color_erase

#include <cstdio>
#include <cstdlib>

#include "console/colors.hpp"

namespace letter {
namespace {

struct Rgb {
  int r, g, b;
};

constexpr Rgb kVga[16] = {
    {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},  {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},  {85, 85, 255},  {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
};

// The ANSI forms: everything for a terminal that has no description, and
// each capability that a description lacks or the letter cannot trust. The
// forms with numbers count rows and columns from 1.
namespace ansi {
constexpr char kClear[] = "\x1b[H\x1b[2J";
constexpr char kReset[] = "\x1b[0m";
constexpr char kBlink[] = "\x1b[5m";
constexpr char kBold[] = "\x1b[1m";
constexpr char kUnderline[] = "\x1b[4m";
constexpr char kStandout[] = "\x1b[7m";
constexpr char kBell[] = "\a";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kEraseLine[] = "\x1b[K";
constexpr char kEraseBelow[] = "\x1b[J";
constexpr char kForward[] = "\x1b[C";
constexpr char kBackward[] = "\b";
constexpr char kUp[] = "\x1b[A";
constexpr char kDown[] = "\n";
// Moves by a count and the column address, in terminfo's own form, as the
// terminal's description gives them.
constexpr char kCursorForward[] = "\x1b[%p1%dC";
constexpr char kCursorBackward[] = "\x1b[%p1%dD";
constexpr char kCursorUp[] = "\x1b[%p1%dA";
constexpr char kCursorDown[] = "\x1b[%p1%dB";
constexpr char kColumnAddress[] = "\x1b[%i%p1%dG";
constexpr char kDim[] = "\x1b[2m";
constexpr char kPasteOn[] = "\x1b[?2004h";
constexpr char kPasteOff[] = "\x1b[?2004l";
constexpr char kMoveTo[] = "\x1b[%d;%dH";
constexpr char kScrollRegion[] = "\x1b[%d;%dr";
constexpr char kEraseCharacters[] = "\x1b[%dX";
}  // namespace ansi

std::string Printed(const char* format, int first, int second = 0) {
  char text[48];
  std::snprintf(text, sizeof text, format, first, second);
  return text;
}

// PC colours count blue as 1 and red as 4; ANSI the other way round.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

Rgb Palette256(int index) {
  if (index >= 232) {
    int level = 8 + 10 * (index - 232);
    return {level, level, level};
  }
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  int cube = index - 16;
  return {kLevels[cube / 36], kLevels[(cube / 6) % 6], kLevels[cube % 6]};
}

// terminfo's delays ("$<5>", "$<2*/>") are meant for tputs, which waits
// instead of writing them; the frames are written directly, where they would
// show as text. No terminal of today needs the delay.
std::string WithoutPadding(std::string text) {
  size_t at = 0;
  while ((at = text.find("$<", at)) != std::string::npos) {
    size_t end = at + 2;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.' || text[end] == '*' ||
                                 text[end] == '/')) {
      ++end;
    }
    if (end < text.size() && text[end] == '>' && end > at + 2) {
      text.erase(at, end + 1 - at);
    } else {
      at += 2;
    }
  }
  return text;
}

std::string Capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// The ANSI form of terminfo's setaf and setab, for a palette index.
std::string AnsiColour(bool foreground, int index) {
  if (index < 8) return Printed("\x1b[%d%dm", foreground ? 3 : 4, index);
  if (index < 16) return Printed("\x1b[%d%dm", foreground ? 9 : 10, index - 8);
  return Printed("\x1b[%d;5;%dm", foreground ? 38 : 48, index);
}

// Terminals that take bracketed paste without saying so in terminfo; any
// other ignores the mode it does not know, but is not sent it.
bool TakesBracketedPaste(std::string_view term) {
  for (std::string_view kind : {"xterm", "tmux", "screen", "rxvt", "vte", "gnome", "konsole", "putty"}) {
    if (term.substr(0, kind.size()) == kind) return true;
  }
  return false;
}

// The parameters of `text` when it is one ANSI attribute sequence (ESC [
// digits and semicolons m), the empty ones spelled as 0.
std::optional<std::string> AttributeParameters(std::string_view text) {
  if (text.size() < 3 || text.substr(0, 2) != "\x1b[" || text.back() != 'm') return std::nullopt;
  const std::string_view inside = text.substr(2, text.size() - 3);
  for (char c : inside) {
    if (!(c >= '0' && c <= '9') && c != ';') return std::nullopt;
  }
  return inside.empty() ? std::string("0") : std::string(inside);
}

// Appends `piece` to `out`, as more parameters of the attribute sequence
// that `out` ends with, at or after `from`, where both are such sequences:
// one sequence is shorter than several, and means the same.
void AppendAttributes(std::string& out, std::string_view piece, size_t from) {
  const std::optional<std::string> more = AttributeParameters(piece);
  if (more) {
    const size_t start = out.rfind("\x1b[");
    if (start != std::string::npos && start >= from) {
      if (std::optional<std::string> before = AttributeParameters(std::string_view(out).substr(start))) {
        out.resize(start);
        out += "\x1b[" + *before + ";" + *more + "m";
        return;
      }
    }
  }
  out += piece;
}

}  // namespace

bool TakesOnlyNumbers(std::string_view capability) {
  // Every % that a string conversion (%s) or a string length (%l) may follow,
  // past any flags, width and precision, is taken for one: a capability
  // terminfo might read a string from is refused, never guessed at.
  constexpr std::string_view kFormatFlags = ":-+# .0123456789";
  for (size_t at = 0; at < capability.size(); ++at) {
    if (capability[at] != '%') continue;
    size_t next = at + 1;
    while (next < capability.size() && kFormatFlags.find(capability[next]) != std::string_view::npos) ++next;
    if (next < capability.size() && (capability[next] == 's' || capability[next] == 'l')) return false;
  }
  return true;
}

std::optional<std::string> ExpandNumbers(const std::string& capability, int first, int second) {
  if (!TakesOnlyNumbers(capability)) return std::nullopt;
  // tiparm reads as many arguments as the capability names, up to nine; the
  // ones the letter has no use for are zero.
  const char* text = tiparm(capability.c_str(), first, second, 0, 0, 0, 0, 0, 0, 0);
  if (text == nullptr) return std::nullopt;
  return WithoutPadding(text);
}

namespace {

// `capability` with the numbers put in; where there is none, or it takes no
// numbers, or it comes out empty, the ANSI form `otherwise` makes.
template <typename Ansi>
std::string ExpandedOr(const std::string& capability, int first, int second, Ansi otherwise) {
  if (!capability.empty()) {
    std::optional<std::string> text = ExpandNumbers(capability, first, second);
    if (text && !text->empty()) return *text;
  }
  return otherwise();
}

}  // namespace

int Nearest256(int colour) {
  const Rgb want = kVga[colour];
  int best = 16;
  long best_distance = -1;
  for (int index = 16; index < 256; ++index) {
    Rgb have = Palette256(index);
    long distance = static_cast<long>(want.r - have.r) * (want.r - have.r) +
                    static_cast<long>(want.g - have.g) * (want.g - have.g) +
                    static_cast<long>(want.b - have.b) * (want.b - have.b);
    if (best_distance < 0 || distance < best_distance) {
      best = index;
      best_distance = distance;
    }
  }
  return best;
}

TerminalCodes TerminalCodes::Ansi() {
  TerminalCodes codes;
  codes.clear = ansi::kClear;
  codes.reset = ansi::kReset;
  codes.blink = ansi::kBlink;
  codes.bold = ansi::kBold;
  codes.underline = ansi::kUnderline;
  codes.standout = ansi::kStandout;
  codes.bell = ansi::kBell;
  codes.show_cursor = ansi::kShowCursor;
  codes.hide_cursor = ansi::kHideCursor;
  codes.erase_line = ansi::kEraseLine;
  codes.erase_below = ansi::kEraseBelow;
  codes.forward = ansi::kForward;
  codes.backward = ansi::kBackward;
  codes.up = ansi::kUp;
  codes.down = ansi::kDown;
  codes.cursor_forward_ = ansi::kCursorForward;
  codes.cursor_backward_ = ansi::kCursorBackward;
  codes.cursor_up_ = ansi::kCursorUp;
  codes.cursor_down_ = ansi::kCursorDown;
  codes.column_address_ = ansi::kColumnAddress;
  codes.dim = ansi::kDim;
  codes.paste_on = ansi::kPasteOn;
  codes.paste_off = ansi::kPasteOff;
  codes.colors = 256;
  codes.MapColours();
  codes.MapMarks();
  return codes;
}

TerminalCodes TerminalCodes::ForTerminal(int fd) {
  int error = 0;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || setupterm(nullptr, fd, &error) != OK) return Ansi();
  TerminalDescription description;
  description.term = term;
  description.cup = Capability("cup");
  description.csr = Capability("csr");
  description.ech = Capability("ech");
  description.clear = Capability("clear");
  description.sgr0 = Capability("sgr0");
  description.blink = Capability("blink");
  description.bold = Capability("bold");
  description.dim = Capability("dim");
  description.smul = Capability("smul");
  description.smso = Capability("smso");
  description.bel = Capability("bel");
  description.cnorm = Capability("cnorm");
  description.civis = Capability("civis");
  description.el = Capability("el");
  description.setaf = Capability("setaf");
  description.setab = Capability("setab");
  description.cuf = Capability("cuf");
  description.cub = Capability("cub");
  description.cuu = Capability("cuu");
  description.cud = Capability("cud");
  description.hpa = Capability("hpa");
  description.cuf1 = Capability("cuf1");
  description.cub1 = Capability("cub1");
  description.cuu1 = Capability("cuu1");
  description.cud1 = Capability("cud1");
  description.ed = Capability("ed");
  description.BE = Capability("BE");
  description.BD = Capability("BD");
  description.xenl = tigetflag(const_cast<char*>("xenl")) > 0;
  description.bce = tigetflag(const_cast<char*>("bce")) > 0;
  description.am = tigetflag(const_cast<char*>("am")) > 0;
  description.colors = tigetnum(const_cast<char*>("colors"));
  return FromDescription(description);
}

TerminalCodes TerminalCodes::FromDescription(const TerminalDescription& description) {
  if (description.cup.empty()) {
    // A terminal that is known and cannot move its cursor cannot show a
    // screen at all.
    TerminalCodes codes = Ansi();
    codes.can_address_cursor = false;
    return codes;
  }
  TerminalCodes codes;
  // A capability that does not take the numbers the letter passes gives way
  // to its ANSI form, which is kept as the empty string.
  if (TakesOnlyNumbers(description.cup)) codes.cursor_address_ = WithoutPadding(description.cup);
  if (TakesOnlyNumbers(description.setaf)) codes.set_foreground_ = WithoutPadding(description.setaf);
  if (TakesOnlyNumbers(description.setab)) codes.set_background_ = WithoutPadding(description.setab);
  if (TakesOnlyNumbers(description.csr)) codes.scroll_region_ = WithoutPadding(description.csr);
  codes.has_scroll_region_ = !description.csr.empty();
  if (TakesOnlyNumbers(description.ech)) codes.erase_characters_ = WithoutPadding(description.ech);
  codes.has_erase_characters_ = !description.ech.empty();
  codes.clear = WithoutPadding(description.clear);
  codes.reset = WithoutPadding(description.sgr0);
  codes.blink = WithoutPadding(description.blink);
  codes.bold = WithoutPadding(description.bold);
  codes.dim = WithoutPadding(description.dim);
  codes.underline = WithoutPadding(description.smul);
  codes.standout = WithoutPadding(description.smso);
  codes.bell = WithoutPadding(description.bel);
  codes.show_cursor = WithoutPadding(description.cnorm);
  codes.hide_cursor = WithoutPadding(description.civis);
  codes.erase_line = WithoutPadding(description.el);
  codes.erase_below = WithoutPadding(description.ed);
  codes.forward = WithoutPadding(description.cuf1);
  codes.backward = WithoutPadding(description.cub1);
  codes.up = WithoutPadding(description.cuu1);
  codes.down = WithoutPadding(description.cud1);
  // A move that does not take the numbers the letter passes is not used: the
  // cursor address does the same.
  auto move = [](const std::string& capability) -> std::optional<std::string> {
    if (capability.empty() || !TakesOnlyNumbers(capability)) return std::nullopt;
    return WithoutPadding(capability);
  };
  codes.cursor_forward_ = move(description.cuf);
  codes.cursor_backward_ = move(description.cub);
  codes.cursor_up_ = move(description.cuu);
  codes.cursor_down_ = move(description.cud);
  codes.column_address_ = move(description.hpa);
  if (!description.BE.empty() && !description.BD.empty()) {
    codes.paste_on = WithoutPadding(description.BE);
    codes.paste_off = WithoutPadding(description.BD);
  } else if (TakesBracketedPaste(description.term)) {
    codes.paste_on = ansi::kPasteOn;
    codes.paste_off = ansi::kPasteOff;
  }
  codes.eat_newline_glitch = description.xenl;
  codes.back_color_erase = description.bce;
  codes.auto_margin = description.am;
  codes.colors = description.setaf.empty() || description.colors < 8 ? 0 : description.colors;
  codes.MapColours();
  codes.MapMarks();
  return codes;
}

std::string TerminalCodes::MoveTo(int row, int column) const {
  return ExpandedOr(cursor_address_, row, column, [&] { return Printed(ansi::kMoveTo, row + 1, column + 1); });
}

std::string TerminalCodes::ScrollRegion(int top, int bottom) const {
  if (!has_scroll_region_) return {};
  return ExpandedOr(scroll_region_, top, bottom, [&] { return Printed(ansi::kScrollRegion, top + 1, bottom + 1); });
}

std::string TerminalCodes::EraseCharacters(int count) const {
  if (!has_erase_characters_) return {};
  return ExpandedOr(erase_characters_, count, 0, [&] { return Printed(ansi::kEraseCharacters, count); });
}

std::string TerminalCodes::Expand(const std::optional<std::string>& capability, int count) {
  if (!capability) return {};
  return ExpandNumbers(*capability, count).value_or(std::string());
}

void TerminalCodes::MapColours() {
  auto set = [](const std::string& capability, bool foreground, int index) {
    return ExpandedOr(capability, index, 0, [&] { return AnsiColour(foreground, index); });
  };
  for (int colour = 0; colour < 16; ++colour) {
    int index = kPcToAnsi[colour & 7];
    if (colors > 256) {
      // A direct-colour terminal (xterm-direct and kin) takes the colour
      // itself, red, green and blue in one number, not a palette index.
      const Rgb rgb = kVga[colour];
      index = (rgb.r << 16) | (rgb.g << 8) | rgb.b;
    } else if (colors >= 256) {
      index = Nearest256(colour);
    } else if (colors >= 16) {
      index += colour >= 8 ? 8 : 0;
    } else if (colors < 8) {
      continue;
    }
    foreground_[colour] = set(set_foreground_, true, index);
    if (colour < 8) background_[colour] = set(set_background_, false, index);
  }
}

namespace {

// The attribute sequence of `reset`, where it has exactly one; else all of it.
std::string AttributesOff(const std::string& reset) {
  const size_t start = reset.find("\x1b[");
  const size_t end = start == std::string::npos ? std::string::npos : reset.find('m', start);
  if (end == std::string::npos || reset.find("\x1b[", end) != std::string::npos) return reset;
  const std::string sequence = reset.substr(start, end + 1 - start);
  const std::string inside = sequence.substr(2, sequence.size() - 3);
  if (inside.find_first_not_of("0123456789;") != std::string::npos) return reset;
  return sequence;
}

}  // namespace

void TerminalCodes::MapMarks() {
  attributes_off = AttributesOff(reset);
  marks_.fill(0);
  blink_marks_ = 0;
  if (reset.empty()) {
    // Marks that cannot be switched off are not switched on.
    return;
  }
  if (colors >= 16) {
    // Brightness is in the colours themselves.
  } else if (colors >= 8) {
    // Eight colours: the bright ones are drawn bold, as the PC's intensity bit.
    if (!bold.empty()) {
      for (int colour = DarkGray; colour <= White; ++colour) marks_[colour] = kBold;
    }
  } else {
    // No colours: bright colours are the first mark the terminal has, and
    // Yellow, which parts some poems from the rest, adds the second. With a
    // single mark White stays plain instead, so that Yellow is still told
    // apart. Dark colours, Light Gray and Dark Gray are plain text.
    uint8_t have[3];
    int count = 0;
    if (!bold.empty()) have[count++] = kBold;
    if (!underline.empty()) have[count++] = kUnderline;
    if (!standout.empty()) have[count++] = kStandout;
    if (count > 0) {
      for (int colour = LightBlue; colour <= White; ++colour) marks_[colour] = have[0];
      if (count >= 2) {
        marks_[Yellow] = static_cast<uint8_t>(have[0] | have[1]);
      } else {
        marks_[White] = 0;
      }
    }
  }
  // The footer blinks; where nothing blinks it stands out.
  blink_marks_ = !blink.empty() ? kBlink : !standout.empty() ? kStandout : !bold.empty() ? kBold : 0;
}

uint8_t TerminalCodes::Marks(uint8_t attribute) const {
  return static_cast<uint8_t>(marks_[letter::Foreground(attribute)] | (Blinks(attribute) ? blink_marks_ : 0));
}

bool TerminalCodes::MarksShowOnBlank(uint8_t attribute) const {
  return (Marks(attribute) & (kUnderline | kStandout)) != 0;
}

void TerminalCodes::AttributeChange(std::string& out, std::optional<uint8_t> from, uint8_t to) const {
  if (from == to) return;
  const uint8_t want = Marks(to);
  uint8_t have = from ? Marks(*from) : 0;
  bool colours_known = from.has_value();
  std::string change;
  // What follows joins the reset only where it is an attribute sequence alone.
  size_t joinable = 0;
  // Marks can only be switched off together with everything else.
  if (!from || (have & ~want) != 0) {
    change += attributes_off;
    if (!AttributeParameters(attributes_off)) joinable = change.size();
    have = 0;
    colours_known = false;
  }
  const uint8_t add = static_cast<uint8_t>(want & ~have);
  if (add & kBlink) AppendAttributes(change, blink, joinable);
  if (add & kBold) AppendAttributes(change, bold, joinable);
  if (add & kUnderline) AppendAttributes(change, underline, joinable);
  if (add & kStandout) AppendAttributes(change, standout, joinable);
  if (!colours_known || letter::Foreground(*from) != letter::Foreground(to)) {
    AppendAttributes(change, foreground_[letter::Foreground(to)], joinable);
  }
  if (!colours_known || letter::Background(*from) != letter::Background(to)) {
    AppendAttributes(change, background_[letter::Background(to)], joinable);
  }
  out += change;
}

}  // namespace letter
