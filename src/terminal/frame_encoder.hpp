// Frames as the difference between what the terminal shows and the screen.
//
// What the terminal shows is one value, `TerminalPicture`; a frame is the
// bytes that take the terminal from one picture to the next. Trying two ways
// of drawing a frame is copying the picture and keeping the cheaper. Nothing
// here writes anywhere or knows the time: that is the display's business.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.hpp"
#include "terminal/terminal_codes.hpp"
#include "terminal/window.hpp"

namespace letter {

// Where the terminal's cursor stands.
struct CursorPlace {
  int row = 0;
  int column = 0;
  // At the right edge, on the last column, with the next glyph going to the
  // next row's start.
  bool wrap_pending = false;
  friend bool operator==(const CursorPlace&, const CursorPlace&) = default;
};

// What the terminal shows, as far as the frames sent tell.
struct TerminalPicture {
  static constexpr int kRows = Screen::kRows;

  // Terminal row by terminal row, each cell's glyph in the attribute it was
  // drawn in (a blank that only pads is drawn plain on some terminals).
  std::array<Cell, kRows * Screen::kColumns> cells{};
  // False for a row of blanks in no known colour: cleared or scrolled in in
  // the terminal's own.
  std::array<bool, kRows> row_known{};
  // The attribute the terminal writes and erases in; nothing when it is not
  // known or is no attribute of the screen's (the terminal's own colours).
  std::optional<uint8_t> pen;
  std::optional<CursorPlace> cursor;
  bool cursor_visible = false;
  // What the row below the screen says.
  std::string hint;
  // The screen the picture is of, by its counters, and the rows it shows.
  uint64_t changes = 0;
  uint64_t bells = 0;
  uint64_t scrolls = 0;
  Window window;

  Cell& At(int row, int column) { return cells[static_cast<size_t>(row * Screen::kColumns + column)]; }
  const Cell& At(int row, int column) const { return cells[static_cast<size_t>(row * Screen::kColumns + column)]; }
};

class FrameEncoder {
 public:
  FrameEncoder(TerminalCodes codes, bool utf8);

  // The terminal's size; the letter's rows stand in its top-left corner.
  void SetSize(int rows, int columns);
  const TerminalCodes& codes() const { return codes_; }

  // The bytes that take the terminal from `shown` (nothing: not known, so
  // the terminal is cleared first) to `screen` through `window`, with `hint`
  // in the row below the screen where the terminal has one; `shown` becomes
  // what the terminal then shows. Empty when nothing changed.
  std::string Frame(std::optional<TerminalPicture>& shown, const Screen& screen, const Window& window,
                    std::string_view hint) const;

  // After the last frame: the blanks the letter left from the cursor down in
  // the terminal's own colours again, where the shell goes on, and the
  // cursor where the screen's is. Rows with text stay.
  std::string Ending(TerminalPicture& shown, const Screen& screen, const Window& window) const;

 private:
  // A frame being drawn: its bytes so far and the picture they leave.
  struct Draft {
    std::string out;
    TerminalPicture picture;
    // Whether the cursor went anywhere but along the row it stood on, where
    // it was shown: if not, it needs no hiding while the frame is drawn.
    bool strayed = false;
  };

  void Clear(Draft& draft, const Screen& screen, const Window& window) const;
  // The letter's rows scrolled up by `by`; false where the terminal cannot.
  bool Scroll(Draft& draft, int by, const Screen& screen, const Window& window) const;
  using Cells = std::array<Cell, TerminalPicture::kRows * Screen::kColumns>;
  // The cells of the window's rows as they are to be drawn.
  Cells Wanted(const Screen& screen, const Window& window) const;
  // False, with the draft left half drawn, once it reaches `budget` bytes.
  // `typing` is the attribute the screen writes in next.
  bool DrawCells(Draft& draft, const Cells& wanted, const Window& window, uint8_t typing, size_t budget) const;
  void DrawHint(Draft& draft, std::string_view hint) const;
  void PlaceCursor(Draft& draft, const Screen& screen, const Window& window) const;

  // The cell as it is drawn on this terminal.
  Cell Drawn(const Screen& screen, int screen_row, int column) const;
  bool SameLook(const Cell& shown, const Cell& want) const;
  // The terminal codes' answer, asked for every cell of every frame.
  bool MarksShowOnBlank(uint8_t attribute) const { return marks_on_blank_[attribute]; }
  // `attribute`, or the plain colours of its background where a blank in it
  // would show an underline or standout.
  uint8_t PlainBlank(uint8_t attribute) const;

  // The cursor to `row`, `column` the cheapest way the terminal has. With
  // `glyph_follows` a wrap that is pending may take it to the next row.
  void MoveTo(Draft& draft, int row, int column, bool glyph_follows) const;
  // Along the row to `column`, from `from` (nothing: not known), in fewer
  // than `limit` bytes; nothing when the terminal has no such way.
  std::optional<std::string> Along(const Draft& draft, int row, std::optional<int> from, int column,
                                   size_t limit) const;
  // The cells from `from` to `to` of `row` written again as they stand;
  // nothing where that cannot be done in `limit` bytes or changes them.
  std::optional<std::string> Resend(const Draft& draft, int row, int from, int to, size_t limit) const;
  void Put(Draft& draft, int row, int column, Cell cell) const;
  void SetPen(Draft& draft, uint8_t attribute) const;
  void Erase(Draft& draft, int row, int from, uint8_t blank) const;

  // The terminal's moves by a count (or to a column) and its erase of
  // cells, and its cursor addresses, each expanded once when first needed.
  enum Move { kForward, kBackward, kUp, kDown, kToColumn, kErase, kMoves };
  const std::string& Code(Move kind, int count) const;
  const std::string& Address(int row, int column) const;

  TerminalCodes codes_;
  bool utf8_;
  std::array<bool, 256> marks_on_blank_{};
  bool any_marks_on_blank_ = false;
  // Counts up to a row's width, addresses down to the hint's row.
  mutable std::array<std::array<std::optional<std::string>, Screen::kColumns + 1>, kMoves> moves_;
  mutable std::array<std::optional<std::string>, (Screen::kRows + 1) * Screen::kColumns> addresses_;
  int rows_ = Screen::kRows;
  int columns_ = Screen::kColumns;
};

}  // namespace letter
