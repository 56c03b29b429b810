// The control sequences of the terminal the letter runs in, from terminfo,
// and the PC attributes mapped to what the terminal has: the nearest colours,
// or on a terminal without colours bold, underline, standout and blink, so
// that the colours the letter tells things apart by stay apart.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace letter {

// What a terminal's description says, as far as the letter uses it: the
// string capabilities as terminfo gives them, delays and all.
struct TerminalDescription {
  std::string term;  // its name
  std::string cup, csr, ech, clear, sgr0, blink, bold, dim, smul, smso, bel, cnorm, civis, el, setaf, setab;
  // Cursor moves by a number of cells, to a column, and by one cell; and the
  // erase of everything below the cursor.
  std::string cuf, cub, cuu, cud, hpa, cuf1, cub1, cuu1, cud1, ed;
  std::string BE, BD;  // bracketed paste on and off, an extension
  bool xenl = false;
  bool bce = false;
  bool am = false;
  int colors = -1;
};

class TerminalCodes {
 public:
  // Codes for the terminal on `fd` as TERM names it. An unknown terminal gets
  // the ANSI sequences nearly every terminal of today understands, and so
  // does each capability of a description that it cannot be trusted with.
  static TerminalCodes ForTerminal(int fd);
  static TerminalCodes FromDescription(const TerminalDescription& description);
  // Plain ANSI with 256 colours, as xterm speaks it.
  static TerminalCodes Ansi();

  std::string MoveTo(int row, int column) const;  // from 0
  // Scrolling limited to rows `top` to `bottom` (from 0, both included);
  // empty when the terminal has no scroll region.
  std::string ScrollRegion(int top, int bottom) const;
  // Blanks `count` cells from the cursor on, in the current background where
  // the terminal erases so (back_color_erase), without moving the cursor;
  // empty when the terminal cannot.
  std::string EraseCharacters(int count) const;

  // The cursor `count` cells right, left, up or down, or to `column` of its
  // row (from 0); each empty when the terminal does not say it can.
  std::string Forward(int count) const { return Expand(cursor_forward_, count); }
  std::string Backward(int count) const { return Expand(cursor_backward_, count); }
  std::string Up(int count) const { return Expand(cursor_up_, count); }
  std::string Down(int count) const { return Expand(cursor_down_, count); }
  std::string ToColumn(int column) const { return Expand(column_address_, column); }

  // Appends to `out` what takes the terminal from PC attribute `from`
  // (nothing: not known) to `to`: colours, and bold, underline, standout and
  // blink where the terminal draws brightness or whole attributes with them;
  // in one sequence where the parts are all ANSI attribute sequences.
  void AttributeChange(std::string& out, std::optional<uint8_t> from, uint8_t to) const;
  // True when a blank in `attribute` shows its marks (an underline or
  // standout): blanks that only pad or clear should not.
  bool MarksShowOnBlank(uint8_t attribute) const;

  // Sequences for the PC colour `colour` (0 to 15) in front and behind;
  // empty on a terminal without colours.
  const std::string& Foreground(int colour) const { return foreground_[colour]; }
  const std::string& Background(int colour) const { return background_[colour & 7]; }

  std::string clear;  // the whole terminal blank, cursor home
  std::string reset;  // all attributes off
  // The attribute sequence of the reset alone, without what else it resets
  // (a character set the letter never changes): what a change of attributes
  // needs.
  std::string attributes_off;
  std::string blink;
  std::string bold;
  std::string underline;
  std::string standout;
  std::string bell;
  std::string show_cursor;
  std::string hide_cursor;
  std::string erase_line;  // from the cursor to the end of its row
  std::string erase_below;  // from the cursor to the end of the terminal; may be empty
  // One cell right, left, up and down; each may be empty. Down may be a line
  // feed, which the terminal's output processing can turn into a line end.
  std::string forward;
  std::string backward;
  std::string up;
  std::string down;
  std::string dim;
  // Bracketed paste on and off, so that pasted text comes marked as such;
  // empty for a terminal not known to take it.
  std::string paste_on;
  std::string paste_off;
  // False where the description says the terminal cannot place its cursor
  // (TERM=dumb, or no cursor addressing at all): the screen cannot be drawn
  // there, and the codes are only ANSI guesses.
  bool can_address_cursor = true;
  bool eat_newline_glitch = true;
  // Erased cells take the current background (terminfo's bce), not the
  // terminal's own.
  bool back_color_erase = true;
  bool auto_margin = true;
  int colors = 256;

 private:
  enum Mark : uint8_t { kBold = 1, kUnderline = 2, kStandout = 4, kBlink = 8 };

  void MapColours();
  void MapMarks();
  uint8_t Marks(uint8_t attribute) const;
  // `capability` (not taken: empty) with `count` put in.
  static std::string Expand(const std::optional<std::string>& capability, int count);

  std::string cursor_address_;  // terminfo's cup, empty for the ANSI form
  std::string scroll_region_;   // terminfo's csr, empty for the ANSI form
  std::string set_foreground_;  // terminfo's setaf, empty for the ANSI form
  std::string set_background_;
  bool has_scroll_region_ = true;
  std::string erase_characters_;  // terminfo's ech, empty for the ANSI form
  // The moves by a number and to a column, as the terminal spells them;
  // nothing where it has none.
  std::optional<std::string> cursor_forward_;
  std::optional<std::string> cursor_backward_;
  std::optional<std::string> cursor_up_;
  std::optional<std::string> cursor_down_;
  std::optional<std::string> column_address_;
  bool has_erase_characters_ = true;
  std::array<std::string, 16> foreground_;
  std::array<std::string, 8> background_;
  std::array<uint8_t, 16> marks_{};  // per foreground colour
  uint8_t blink_marks_ = 0;
};

// The index in the 256-colour palette nearest to PC colour `colour`, taken
// from the colour cube and grey ramp, which themes leave alone.
int Nearest256(int colour);

// True when `capability` reads none of its parameters as a string. terminfo
// takes a string parameter's argument as a pointer, so a description that
// asks for one where the letter passes a number would crash it.
bool TakesOnlyNumbers(std::string_view capability);

// `capability` with the numbers `first` and `second` put in and its delays
// left out; nothing when it does not take numbers.
std::optional<std::string> ExpandNumbers(const std::string& capability, int first, int second = 0);

}  // namespace letter
