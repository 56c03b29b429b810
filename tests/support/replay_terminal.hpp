// Just enough of a terminal to replay what the renderer sends into cells:
// cursor moves and erases, the scroll region, SGR, the cursor's visibility,
// and UTF-8 text; for tests and fuzz targets that check frames against the
// screen or against a redraw. What a real terminal may do differently
// (whether a line feed also returns, how the right margin wraps) is chosen,
// so that a frame that relies on either is caught.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace letter::testing {

// The SGR colour index a frame uses for PC colour `colour` (0 to 15), as the
// renderer picks it from the 256-colour palette; found once.
int PaletteIndex(int colour);

class ReplayTerminal {
 public:
  struct Glyph {
    char32_t ch = ' ';
    int foreground = -1;  // the SGR colour index, -1 the terminal's own
    int background = -1;
    bool bold = false;
    bool dim = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
    friend bool operator==(const Glyph&, const Glyph&) = default;
  };

  // How the right margin behaves: the next glyph wraps (xterm, VT100), the
  // cursor goes to the next row at once, or it stays on the last column.
  enum class Margin { kPendingWrap, kWrapAtOnce, kNone };

  struct Options {
    Margin margin = Margin::kPendingWrap;
    // A line feed goes to the next row's start, as the terminal's output
    // processing (onlcr) has it, or straight down.
    bool line_feed_returns = false;
    // Erases take the current background (bce), or the terminal's own.
    bool erase_in_colour = true;
  };

  ReplayTerminal(int rows, int columns) : ReplayTerminal(rows, columns, Options{}) {}
  ReplayTerminal(int rows, int columns, Options options);

  // Takes `bytes` in; false, with `Problem` saying why, at the first thing
  // a renderer should never send: a control byte or sequence not known
  // here, a move or a scroll past the terminal's edge.
  bool Feed(std::string_view bytes);
  const std::string& Problem() const { return problem_; }

  const Glyph& At(int r, int c) const { return cells_[Index(r, c)]; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  int row = 0, column = 0;
  bool cursor_visible = true;
  int bells = 0;
  int scrolls = 0;

 private:
  bool Fail(std::string what);
  bool Csi(std::string_view params, char final);
  bool LineFeed();
  bool Print(char32_t ch);
  void EraseCells(int r, int from, int to);
  size_t Index(int r, int c) const { return static_cast<size_t>(r * columns_ + c); }

  int rows_, columns_;
  Options options_;
  int top_ = 0, bottom_;
  bool wrap_pending_ = false;
  std::vector<Glyph> cells_;
  Glyph pen_;
  std::string problem_;
};

// Where two terminals show different things, the first such cell described;
// nothing when they look alike. A blank shows only its background, its
// underline and reverse video; the cursor counts where it is visible.
std::optional<std::string> Difference(const ReplayTerminal& one, const ReplayTerminal& other);

}  // namespace letter::testing
