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
  return WithoutPadding(value);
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
  codes.ansi_ = true;
  codes.name = "ansi";
  codes.clear = "\x1b[H\x1b[2J";
  codes.reset = "\x1b[0m";
  codes.blink = "\x1b[5m";
  codes.bold = "\x1b[1m";
  codes.bell = "\a";
  codes.show_cursor = "\x1b[?25h";
  codes.hide_cursor = "\x1b[?25l";
  codes.erase_line = "\x1b[K";
  codes.dim = "\x1b[2m";
  codes.colors = 256;
  codes.MapColours();
  return codes;
}

TerminalCodes TerminalCodes::ForTerminal(int fd) {
  int error = 0;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || setupterm(nullptr, fd, &error) != OK) return Ansi();

  TerminalCodes codes;
  codes.name = term;
  codes.cursor_address_ = Capability("cup");
  if (codes.cursor_address_.empty()) {
    // A terminal that is known and cannot move its cursor cannot show a
    // screen at all.
    TerminalCodes none = Ansi();
    none.can_address_cursor = false;
    return none;
  }
  codes.clear = Capability("clear");
  codes.reset = Capability("sgr0");
  codes.blink = Capability("blink");
  codes.bold = Capability("bold");
  codes.bell = Capability("bel");
  codes.show_cursor = Capability("cnorm");
  codes.hide_cursor = Capability("civis");
  codes.erase_line = Capability("el");
  codes.dim = Capability("dim");
  codes.set_foreground_ = Capability("setaf");
  codes.set_background_ = Capability("setab");
  codes.eat_newline_glitch = tigetflag(const_cast<char*>("xenl")) > 0;
  codes.back_color_erase = tigetflag(const_cast<char*>("bce")) > 0;
  codes.scroll_region_ = Capability("csr");
  codes.has_scroll_region_ = !codes.scroll_region_.empty();
  codes.auto_margin = tigetflag(const_cast<char*>("am")) > 0;
  int count = tigetnum(const_cast<char*>("colors"));
  codes.colors = codes.set_foreground_.empty() || count < 8 ? 0 : count;
  codes.MapColours();
  return codes;
}

std::string TerminalCodes::ScrollRegion(int top, int bottom) const {
  if (ansi_) {
    char text[48];
    std::snprintf(text, sizeof text, "\x1b[%d;%dr", top + 1, bottom + 1);
    return text;
  }
  if (!has_scroll_region_) return {};
  return WithoutPadding(tiparm(scroll_region_.c_str(), top, bottom));
}

std::string TerminalCodes::MoveTo(int row, int column) const {
  if (ansi_) {
    char text[48];
    std::snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, column + 1);
    return text;
  }
  return WithoutPadding(tiparm(cursor_address_.c_str(), row, column));
}

void TerminalCodes::MapColours() {
  auto set = [this](const std::string& format, const char* ansi_format, int index) -> std::string {
    if (ansi_) {
      char text[48];
      std::snprintf(text, sizeof text, ansi_format, index);
      return text;
    }
    return WithoutPadding(tiparm(format.c_str(), index));
  };
  for (int colour = 0; colour < 16; ++colour) {
    int ansi = kPcToAnsi[colour & 7];
    if (colors >= 256) {
      foreground_[colour] = set(set_foreground_, "\x1b[38;5;%dm", Nearest256(colour));
      if (colour < 8) background_[colour] = set(set_background_, "\x1b[48;5;%dm", Nearest256(colour));
    } else if (colors >= 16) {
      foreground_[colour] = set(set_foreground_, "", ansi + (colour >= 8 ? 8 : 0));
      if (colour < 8) background_[colour] = set(set_background_, "", ansi);
    } else if (colors >= 8) {
      foreground_[colour] = set(set_foreground_, "", ansi);
      if (colour < 8) background_[colour] = set(set_background_, "", ansi);
      bold_for_bright_ = !bold.empty();
    }
  }
}

}  // namespace letter
