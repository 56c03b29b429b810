// The control sequences of the terminal the letter runs in, from terminfo,
// and the PC colours mapped to the nearest colours the terminal has.
#pragma once

#include <array>
#include <string>

namespace letter {

class TerminalCodes {
 public:
  // Codes for the terminal on `fd` as TERM names it. An unknown terminal gets
  // the ANSI sequences nearly every terminal of today understands.
  static TerminalCodes ForTerminal(int fd);
  // Plain ANSI with 256 colours, as xterm speaks it.
  static TerminalCodes Ansi();

  std::string MoveTo(int row, int column) const;  // from 0
  // Scrolling limited to rows `top` to `bottom` (from 0, both included);
  // empty when the terminal has no scroll region.
  std::string ScrollRegion(int top, int bottom) const;

  // Sequences for the PC colour `colour` (0 to 15) in front and behind.
  const std::string& Foreground(int colour) const { return foreground_[colour]; }
  const std::string& Background(int colour) const { return background_[colour & 7]; }
  // On eight colours bright foregrounds are drawn bold.
  bool BoldForBright() const { return bold_for_bright_; }

  std::string clear;         // the whole terminal blank, cursor home
  std::string reset;         // all attributes off
  std::string blink;
  std::string bold;
  std::string bell;
  std::string show_cursor;
  std::string hide_cursor;
  std::string erase_line;  // from the cursor to the end of its row
  std::string dim;
  // False for a terminal that has no way to move the cursor (TERM=dumb).
  bool can_address_cursor = true;
  bool eat_newline_glitch = true;
  // Erased cells take the current background (terminfo's bce), not the
  // terminal's own.
  bool back_color_erase = true;
  bool auto_margin = true;
  int colors = 256;
  std::string name;

 private:
  void MapColours();

  std::string cursor_address_;  // terminfo's cup, empty for the ANSI form
  std::string scroll_region_;   // terminfo's csr, empty for the ANSI form
  std::string set_foreground_;  // terminfo's setaf, empty for the ANSI form
  std::string set_background_;
  bool ansi_ = false;
  bool has_scroll_region_ = true;
  bool bold_for_bright_ = false;
  std::array<std::string, 16> foreground_;
  std::array<std::string, 8> background_;
};

// The index in the 256-colour palette nearest to PC colour `colour`, taken
// from the colour cube and grey ramp, which themes leave alone.
int Nearest256(int colour);

}  // namespace letter
