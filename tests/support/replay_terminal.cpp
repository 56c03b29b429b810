/*
 * Replays a renderer's bytes into a grid of cells and compares two such grids. Feed splits the
 * bytes into escapes, control bytes and UTF-8 characters; Csi moves the cursor, erases or changes
 * the pen, and Print puts a glyph with the pen's attributes at the cursor, wrapping through
 * LineFeed. Cursor, region, pen and pending wrap carry over from one Feed to the next, but a CSI
 * or character cut off at the end of a call is refused, not resumed.
 */
#include "support/replay_terminal.hpp"

#include <algorithm>
#include <array>

#include "terminal/terminal_codes.hpp"

namespace letter::testing {

// The table is filled on the first call. The colour indexes it directly, so it must be 0 to 15.
int PaletteIndex(int colour) {
  static const std::array<int, 16> kIndex = [] {
    std::array<int, 16> index{};
    for (int c = 0; c < 16; ++c) index[static_cast<size_t>(c)] = Nearest256(c);
    return index;
  }();
  return kIndex[static_cast<size_t>(colour)];
}

// The scroll region starts as the whole terminal. Cells lie row after row in one vector: with 80
// columns, row 2, column 5 is cell 165.
ReplayTerminal::ReplayTerminal(int rows, int columns, Options options)
    : rows_(rows), columns_(columns), options_(options), bottom_(rows - 1),
      cells_(static_cast<size_t>(rows * columns)) {}

// Returns false so that callers can fail and return in one statement. Only the first problem is
// kept, and its cursor position already includes a move that went too far.
bool ReplayTerminal::Fail(std::string what) {
  if (problem_.empty()) {
    problem_ = what + " (cursor at " + std::to_string(row) + "," + std::to_string(column) + ")";
  }
  return false;
}

bool ReplayTerminal::Feed(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b) {
      if (i + 1 >= bytes.size()) return Fail("an escape at the end");
      const char kind = bytes[i + 1];
      if (kind == '(') {  // a character set, as in xterm's sgr0
        i += 3;
        continue;
      }
      if (kind == 'M') {  // reverse index: up, never from the region's top here
        if (row == top_) return Fail("a reverse index that scrolls");
        --row;
        wrap_pending_ = false;
        i += 2;
        continue;
      }
      if (kind != '[') return Fail("an escape that is not CSI");
      // The first byte from 0x40 to 0x7e ends the sequence and names the command: for ESC [ 12;5H,
      // Csi gets 12;5 and H.
      size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
      if (end >= bytes.size()) return Fail("an unfinished CSI");
      if (!Csi(bytes.substr(i + 2, end - i - 2), bytes[end])) return false;
      i = end + 1;
    } else if (b == 0x07) {
      ++bells;
      ++i;
    } else if (b == 0x0f) {  // shift in, as in tmux's sgr0
      ++i;
    } else if (b == '\r') {
      column = 0;
      wrap_pending_ = false;
      ++i;
    } else if (b == '\b') {
      if (column > 0 && !wrap_pending_) --column;
      wrap_pending_ = false;
      ++i;
    } else if (b == '\n') {
      if (!LineFeed()) return false;
      ++i;
    } else if (b < 0x20 || b == 0x7f) {
      return Fail("a raw control byte " + std::to_string(b));
    } else {
      // The lead byte gives the length and the top bits, and each further byte adds six: E2 94 80
      // starts as 2, becomes 0x94 and ends as 0x2500.
      char32_t cp = b;
      size_t n = 1;
      if (b >= 0xF0) {
        cp = b & 0x07, n = 4;
      } else if (b >= 0xE0) {
        cp = b & 0x0F, n = 3;
      } else if (b >= 0xC0) {
        cp = b & 0x1F, n = 2;
      } else if (b >= 0x80) {
        return Fail("a byte that starts no UTF-8 character");
      }
      if (i + n > bytes.size()) return Fail("a cut UTF-8 character");
      for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      if (!Print(cp)) return false;
      i += n;
    }
  }
  return true;
}

bool ReplayTerminal::LineFeed() {
  wrap_pending_ = false;
  if (options_.line_feed_returns) column = 0;
  // On the scroll region's last row a line feed scrolls the region; the row
  // that comes in takes the pen's background.
  if (row == bottom_) {
    // Copying from the top down moves each row before it is overwritten. With a region of rows 2
    // to 5, rows 3 to 5 go up by one and row 5 is blanked; the cursor stays on its row.
    for (int r = top_; r < bottom_; ++r) {
      std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(Index(r + 1, 0)), columns_,
                  cells_.begin() + static_cast<std::ptrdiff_t>(Index(r, 0)));
    }
    EraseCells(bottom_, 0, columns_);
    ++scrolls;
    return true;
  }
  // Below the region a line feed can still go down, but nothing scrolls there, so the terminal's
  // last row is the limit.
  if (row + 1 >= rows_) return Fail("a line feed below the terminal");
  ++row;
  return true;
}

// A glyph in the last column leaves the cursor there. With kPendingWrap the next glyph wraps
// first, with kWrapAtOnce the cursor moves on now, and with kNone the next glyph overwrites the
// same cell. A wrap on the region's last row is refused because it would scroll.
bool ReplayTerminal::Print(char32_t ch) {
  if (wrap_pending_) {
    wrap_pending_ = false;
    column = 0;
    if (row == bottom_) return Fail("a wrap that scrolls");
    if (!LineFeed()) return false;
    column = 0;
  }
  Glyph& cell = cells_[Index(row, column)];
  cell = pen_;
  cell.ch = ch;
  if (column + 1 < columns_) {
    ++column;
  } else if (options_.margin == Margin::kPendingWrap) {
    wrap_pending_ = true;
  } else if (options_.margin == Margin::kWrapAtOnce) {
    if (row == bottom_) return Fail("a glyph in the last cell that scrolls");
    column = 0;
    return LineFeed();
  }
  return true;
}

void ReplayTerminal::EraseCells(int r, int from, int to) {
  Glyph blank;
  if (options_.erase_in_colour) blank.background = pen_.background;
  // The range is half open and cut to the row, so erasing 5 cells from column 78 of 80 clears only
  // 78 and 79.
  for (int c = std::max(from, 0); c < std::min(to, columns_); ++c) cells_[Index(r, c)] = blank;
}

bool ReplayTerminal::Csi(std::string_view params, char final) {
  bool private_mode = false;
  if (!params.empty() && params[0] == '?') {
    private_mode = true;
    params.remove_prefix(1);
  }
  std::vector<int> numbers;
  int value = -1;
  // The added semicolon closes the last parameter, and -1 marks an empty one: 5;;7 gives 5, -1, 7,
  // and no parameters at all give a single -1.
  for (char c : std::string(params) + ";") {
    if (c == ';') {
      numbers.push_back(value);
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    } else {
      return Fail(std::string("a CSI parameter '") + c + "'");
    }
  }
  // Missing, empty and zero parameters all take the default, so ESC [ H and ESC [ 0;0H both go to
  // the top left cell.
  auto number = [&](size_t k, int otherwise) {
    return k < numbers.size() && numbers[k] > 0 ? numbers[k] : otherwise;
  };
  if (private_mode) {
    if (final != 'h' && final != 'l') return Fail(std::string("a private CSI ending in ") + final);
    // Mode 25 is the cursor's visibility; other private modes are accepted without effect.
    if (number(0, 0) == 25) cursor_visible = final == 'h';
    return true;
  }
  // tmux's cnorm sets mode 34 (the cursor's blinking) with the cursor.
  if ((final == 'h' || final == 'l') && number(0, 0) == 34) return true;
  // A move ends a pending wrap; an attribute or an erase does not.
  if (final != 'm' && final != 'J' && final != 'K' && final != 'X') wrap_pending_ = false;
  switch (final) {
    case 'r':
      // Parameters count from 1 and the fields from 0: 3;20 makes the region rows 2 to 19. Setting
      // it also sends the cursor home.
      top_ = number(0, 1) - 1;
      bottom_ = number(1, rows_) - 1;
      if (top_ >= bottom_ || bottom_ >= rows_) return Fail("a scroll region off the terminal");
      row = column = 0;
      return true;
    case 'H':
      row = number(0, 1) - 1;
      column = number(1, 1) - 1;
      break;
    case 'G':
      column = number(0, 1) - 1;
      break;
    case 'A':
      row -= number(0, 1);
      // Moves up and down are held to the scroll region, not the whole terminal. A real terminal
      // would stop the cursor at the margin; here the overshoot is an error.
      if (row < top_) return Fail("a move above the region");
      return true;
    case 'B':
      row += number(0, 1);
      if (row > bottom_) return Fail("a move below the region");
      return true;
    case 'C':
      column += number(0, 1);
      if (column >= columns_) return Fail("a move right of the terminal");
      return true;
    case 'D':
      column -= number(0, 1);
      if (column < 0) return Fail("a move left of the terminal");
      return true;
    case 'J':
      if (number(0, 0) == 2) {
        for (int r = 0; r < rows_; ++r) EraseCells(r, 0, columns_);
      } else if (number(0, 0) == 0) {
        EraseCells(row, column, columns_);
        for (int r = row + 1; r < rows_; ++r) EraseCells(r, 0, columns_);
      } else {
        return Fail("an erase of the screen's start");
      }
      return true;
    case 'K':
      if (number(0, 0) != 0) return Fail("an erase of a line's start");
      EraseCells(row, column, columns_);
      return true;
    case 'X':
      EraseCells(row, column, column + number(0, 1));
      return true;
    case 'm':
      for (size_t k = 0; k < numbers.size(); ++k) {
        // An empty parameter counts as 0, so ESC [ m resets the pen just as ESC [ 0m does.
        const int n = numbers[k] < 0 ? 0 : numbers[k];
        if (n == 0) {
          pen_ = Glyph{};
        } else if (n == 1) {
          pen_.bold = true;
        } else if (n == 2) {
          pen_.dim = true;
        } else if (n == 4) {
          pen_.underline = true;
        } else if (n == 5) {
          pen_.blink = true;
        } else if (n == 7) {
          pen_.reverse = true;
        } else if ((n == 38 || n == 48) && k + 2 < numbers.size() && numbers[k + 1] == 5) {
          (n == 38 ? pen_.foreground : pen_.background) = numbers[k + 2];
          // Steps over the 5 and the index, which would otherwise be read as attributes: the 1 in
          // 38;5;1 would turn on bold.
          k += 2;
        } else if ((n == 38 || n == 48) && k + 4 < numbers.size() && numbers[k + 1] == 2) {
          (n == 38 ? pen_.foreground : pen_.background) =
              (numbers[k + 2] << 16) | (numbers[k + 3] << 8) | numbers[k + 4];
          // The colour is packed into one int, so 38;2;1;2;3 stores 66051; the mode and three
          // channels are then stepped over.
          k += 4;
        } else if (n >= 30 && n <= 37) {
          pen_.foreground = n - 30;
        } else if (n >= 90 && n <= 97) {
          // Bright colours follow the eight plain ones: 91 gives index 9.
          pen_.foreground = n - 90 + 8;
        } else if (n >= 40 && n <= 47) {
          pen_.background = n - 40;
        } else if (n >= 100 && n <= 107) {
          pen_.background = n - 100 + 8;
        } else {
          return Fail("an SGR " + std::to_string(n));
        }
      }
      return true;
    default:
      return Fail(std::string("a CSI ending in ") + final);
  }
  // Only H and G get here; the other commands check their own limits and return.
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return Fail("a move off the terminal");
  return true;
}

std::optional<std::string> Difference(const ReplayTerminal& one, const ReplayTerminal& other) {
  if (one.rows() != other.rows() || one.columns() != other.columns()) return "terminals of two sizes";
  // A zero character counts as a blank too, so it can match a space.
  auto blank = [](const ReplayTerminal::Glyph& glyph) { return glyph.ch == U' ' || glyph.ch == 0; };
  for (int r = 0; r < one.rows(); ++r) {
    for (int c = 0; c < one.columns(); ++c) {
      const ReplayTerminal::Glyph& a = one.At(r, c);
      const ReplayTerminal::Glyph& b = other.At(r, c);
      // A space with foreground 1 matches one with foreground 4, but not if just one of them is
      // underlined.
      const bool same = blank(a) && blank(b)
                            ? a.background == b.background && a.underline == b.underline && a.reverse == b.reverse
                            : a == b;
      if (!same) {
        auto describe = [](const ReplayTerminal::Glyph& g) {
          return "U+" + std::to_string(static_cast<uint32_t>(g.ch)) + " fg " + std::to_string(g.foreground) +
                 " bg " + std::to_string(g.background) + (g.bold ? " bold" : "") + (g.underline ? " underline" : "") +
                 (g.blink ? " blink" : "") + (g.reverse ? " reverse" : "") + (g.dim ? " dim" : "");
        };
        return "row " + std::to_string(r) + " column " + std::to_string(c) + ": " + describe(a) + " against " +
               describe(b);
      }
    }
  }
  // The cursor is compared only once all cells agree, so a differing cell is reported first.
  if (one.cursor_visible != other.cursor_visible) return std::string("the cursor shown in one only");
  if (one.cursor_visible && (one.row != other.row || one.column != other.column)) {
    return "the cursor at " + std::to_string(one.row) + "," + std::to_string(one.column) + " against " +
           std::to_string(other.row) + "," + std::to_string(other.column);
  }
  return std::nullopt;
}

}  // namespace letter::testing
