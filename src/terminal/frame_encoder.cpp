#include "terminal/frame_encoder.hpp"

#include <algorithm>
#include <utility>

#include "console/colors.hpp"
#include "console/cp437.hpp"

namespace letter {
namespace {

// The column of the first glyph of `row` that is not blank; -1 for none.
int FirstText(const Screen& screen, int row) {
  for (int column = 0; column < Screen::kColumns; ++column) {
    if (!GlyphLooksBlank(screen.At(row, column).glyph)) return column;
  }
  return -1;
}

std::string Repeated(const std::string& code, int count) {
  std::string out;
  out.reserve(code.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out += code;
  return out;
}

// A way of going `count` rows up or down: how, and whether it keeps the
// column (a line feed may come out as a carriage return and line feed,
// depending on the terminal's output modes).
struct RowMove {
  std::string bytes;
  bool keeps_column;
};

}  // namespace

FrameEncoder::FrameEncoder(TerminalCodes codes, bool utf8) : codes_(std::move(codes)), utf8_(utf8) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    marks_on_blank_[static_cast<size_t>(attribute)] = codes_.MarksShowOnBlank(static_cast<uint8_t>(attribute));
    any_marks_on_blank_ = any_marks_on_blank_ || marks_on_blank_[static_cast<size_t>(attribute)];
  }
}

const std::string& FrameEncoder::Code(Move kind, int count) const {
  std::optional<std::string>& code = moves_[kind][static_cast<size_t>(count)];
  if (!code) {
    switch (kind) {
      case kForward:
        code = codes_.Forward(count);
        break;
      case kBackward:
        code = codes_.Backward(count);
        break;
      case kUp:
        code = codes_.Up(count);
        break;
      case kDown:
        code = codes_.Down(count);
        break;
      case kToColumn:
        code = codes_.ToColumn(count);
        break;
      case kErase:
      case kMoves:
        code = codes_.EraseCharacters(count);
        break;
    }
  }
  return *code;
}

const std::string& FrameEncoder::Address(int row, int column) const {
  std::optional<std::string>& code = addresses_[static_cast<size_t>(row * Screen::kColumns + column)];
  if (!code) code = codes_.MoveTo(row, column);
  return *code;
}

void FrameEncoder::SetSize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
}

uint8_t FrameEncoder::PlainBlank(uint8_t attribute) const {
  if (!MarksShowOnBlank(attribute)) return attribute;
  return static_cast<uint8_t>((attribute & 0x70) | LightGray);
}

// A blank that pads a field or is left by a clear shows nothing on the PC,
// whatever its colour; where a colour is drawn as an underline or standout
// it would show, so such blanks are drawn plain. Blanks between two words of
// the same colour keep it, so that an underlined title stays one line.
Cell FrameEncoder::Drawn(const Screen& screen, int screen_row, int column) const {
  const Cell cell = screen.At(screen_row, column);
  if (!GlyphLooksBlank(cell.glyph) || !MarksShowOnBlank(cell.attribute)) return cell;
  auto text_towards = [&](int step) {
    for (int at = column + step; at >= 0 && at < Screen::kColumns; at += step) {
      const Cell next = screen.At(screen_row, at);
      if (next.attribute != cell.attribute) return false;
      if (!GlyphLooksBlank(next.glyph)) return true;
    }
    return false;
  };
  if (text_towards(-1) && text_towards(1)) return cell;
  return Cell{cell.glyph, PlainBlank(cell.attribute)};
}

bool FrameEncoder::SameLook(const Cell& shown, const Cell& want) const {
  if (shown == want) return true;
  // A blank shows only its background, unless its colour is drawn as an
  // underline or standout.
  return GlyphCopiesAsSpace(shown.glyph) && GlyphCopiesAsSpace(want.glyph) &&
         Background(shown.attribute) == Background(want.attribute) && !MarksShowOnBlank(shown.attribute) &&
         !MarksShowOnBlank(want.attribute);
}

void FrameEncoder::SetPen(Draft& draft, uint8_t attribute) const {
  codes_.AttributeChange(draft.out, draft.picture.pen, attribute);
  draft.picture.pen = attribute;
}

std::optional<std::string> FrameEncoder::Resend(const Draft& draft, int row, int from, int to, size_t limit) const {
  const TerminalPicture& picture = draft.picture;
  if (from >= to) return std::string();
  if (row >= TerminalPicture::kRows || !picture.row_known[row] || !picture.pen) return std::nullopt;
  std::string out;
  for (int at = from; at < to; ++at) {
    const Cell& cell = picture.At(row, at);
    if (cell.attribute != *picture.pen && !SameLook(cell, Cell{cell.glyph, *picture.pen})) return std::nullopt;
    if (utf8_) {
      out += Cp437ToUtf8(cell.glyph);
    } else {
      out += Cp437ToAscii(cell.glyph);
    }
    if (out.size() >= limit) return std::nullopt;
  }
  return out;
}

std::optional<std::string> FrameEncoder::Along(const Draft& draft, int row, std::optional<int> from, int column,
                                               size_t limit) const {
  if (from == column) return std::string();
  if (column == 0) return std::string("\r");
  std::optional<std::string> best;
  auto consider = [&](std::string way) {
    if (way.size() < limit && (!best || way.size() < best->size())) best = std::move(way);
  };
  auto room = [&] { return best ? best->size() : limit; };
  if (const std::string& to = Code(kToColumn, column); !to.empty()) consider(to);
  if (from) {
    const int by = column - *from;
    if (by > 0) {
      if (std::optional<std::string> again = Resend(draft, row, *from, column, room())) consider(*again);
      if (const std::string& right = Code(kForward, by); !right.empty()) consider(right);
      if (!codes_.forward.empty() && codes_.forward.size() * static_cast<size_t>(by) < room()) {
        consider(Repeated(codes_.forward, by));
      }
    } else {
      if (!codes_.backward.empty() && codes_.backward.size() * static_cast<size_t>(-by) < room()) {
        consider(Repeated(codes_.backward, -by));
      }
      if (const std::string& left = Code(kBackward, -by); !left.empty()) consider(left);
    }
  }
  // From the row's start: a carriage return, then across.
  if (room() > 1) {
    if (std::optional<std::string> again = Resend(draft, row, 0, column, room() - 1)) consider("\r" + *again);
    if (const std::string& right = Code(kForward, column); !right.empty()) consider("\r" + right);
    if (!codes_.forward.empty() && 1 + codes_.forward.size() * static_cast<size_t>(column) < room()) {
      consider("\r" + Repeated(codes_.forward, column));
    }
  }
  return best;
}

void FrameEncoder::MoveTo(Draft& draft, int row, int column, bool glyph_follows) const {
  std::optional<CursorPlace>& cursor = draft.picture.cursor;
  if (cursor && cursor->row == row && cursor->column == column && !cursor->wrap_pending) return;
  if (!cursor || cursor->row != row) draft.strayed = true;
  std::string best = Address(row, column);
  auto consider = [&](std::string way) {
    if (way.size() < best.size()) best = std::move(way);
  };
  if (cursor) {
    const CursorPlace from = *cursor;
    // The ways to the row, each keeping the column or not.
    std::array<RowMove, 3> rows{};
    size_t row_moves = 0;
    const int by = row - from.row;
    if (by == 0) {
      rows[row_moves++] = {"", true};
    } else if (by > 0) {
      // Line feeds never scroll here: the row is on the terminal.
      rows[row_moves++] = {std::string(static_cast<size_t>(by), '\n'), false};
      if (const std::string& down = Code(kDown, by); !down.empty()) rows[row_moves++] = {down, true};
      if (!codes_.down.empty() && codes_.down != "\n") rows[row_moves++] = {Repeated(codes_.down, by), true};
    } else {
      if (const std::string& up = Code(kUp, -by); !up.empty()) rows[row_moves++] = {up, true};
      if (!codes_.up.empty()) rows[row_moves++] = {Repeated(codes_.up, -by), true};
    }
    for (size_t way = 0; way < row_moves; ++way) {
      const RowMove& move = rows[way];
      if (move.bytes.size() >= best.size()) continue;
      const size_t room = best.size() - move.bytes.size();
      // The carriage return first, so that line feeds go from the row's
      // start; where a wrap is pending, terminals differ on what every move
      // but a carriage return or an address does.
      if (!move.keeps_column || from.wrap_pending) {
        if (column == 0) {
          consider("\r" + move.bytes);
        } else if (room > 1) {
          if (std::optional<std::string> across = Along(draft, row, 0, column, room - 1)) {
            consider("\r" + move.bytes + *across);
          }
        }
      }
      if (!from.wrap_pending) {
        const std::optional<int> column_now = move.keeps_column ? std::optional<int>(from.column) : std::nullopt;
        if (std::optional<std::string> across = Along(draft, row, column_now, column, room)) {
          consider(move.bytes + *across);
        }
      }
    }
    // The next glyph goes to the next row's start by itself.
    if (from.wrap_pending && glyph_follows && by == 1) {
      if (std::optional<std::string> again = Resend(draft, row, 0, column, best.size())) consider(*again);
    }
  }
  draft.out += best;
  cursor = CursorPlace{row, column, false};
}

void FrameEncoder::Put(Draft& draft, int row, int column, Cell cell) const {
  if (utf8_) {
    draft.out += Cp437ToUtf8(cell.glyph);
  } else {
    draft.out += Cp437ToAscii(cell.glyph);
  }
  draft.picture.At(row, column) = cell;
  CursorPlace& cursor = *draft.picture.cursor;
  if (column + 1 < columns_) {
    cursor.column = column + 1;
    return;
  }
  // Where the cursor stands after the last column differs: at the edge with
  // the wrap pending, at the next row's start, or on the last column.
  if (!codes_.auto_margin) {
    cursor.column = columns_ - 1;
  } else if (!codes_.eat_newline_glitch) {
    cursor = CursorPlace{row + 1, 0, false};
    draft.strayed = true;
  } else {
    cursor = CursorPlace{row, columns_ - 1, true};
  }
}

void FrameEncoder::Erase(Draft& draft, int row, int from, uint8_t blank) const {
  MoveTo(draft, row, from, false);
  SetPen(draft, blank);
  const std::string characters = Code(kErase, Screen::kColumns - from);
  // To the row's end is the same where the screen is as wide as the terminal.
  if (columns_ == Screen::kColumns && !codes_.erase_line.empty() && codes_.erase_line.size() <= characters.size()) {
    draft.out += codes_.erase_line;
  } else {
    draft.out += characters;
  }
  for (int column = from; column < Screen::kColumns; ++column) draft.picture.At(row, column) = Cell{' ', blank};
}

void FrameEncoder::Clear(Draft& draft, const Screen& screen, const Window& window) const {
  TerminalPicture& picture = draft.picture;
  draft.strayed = true;
  picture.hint.clear();
  picture.cursor = CursorPlace{0, 0, false};
  // Where the letter's screen is the whole terminal and it erases in colour,
  // the clear itself leaves the screen's blanks; elsewhere it is in the
  // terminal's own colours, so that nothing of the letter's black reaches the
  // rows and columns around the screen.
  if (codes_.back_color_erase && rows_ == window.rows && columns_ == Screen::kColumns) {
    const Cell corner = screen.At(window.shows[window.rows - 1], Screen::kColumns - 1);
    // The pen as it is, where it already has the blanks' background; else
    // the colour of the first text to draw, where it has.
    uint8_t blank = static_cast<uint8_t>((corner.attribute & 0x70) | LightGray);
    auto fits = [&](uint8_t attribute) {
      return Background(attribute) == Background(blank) && !MarksShowOnBlank(attribute);
    };
    if (picture.pen && fits(*picture.pen)) {
      blank = *picture.pen;
    } else {
      for (int row = 0; row < window.rows; ++row) {
        const int first = FirstText(screen, window.shows[row]);
        if (first < 0) continue;
        const uint8_t text = screen.At(window.shows[row], first).attribute;
        if (fits(text)) blank = text;
        break;
      }
    }
    SetPen(draft, blank);
    draft.out += codes_.clear;
    picture.cells.fill(Cell{' ', blank});
    picture.row_known.fill(true);
    return;
  }
  // In the terminal's own colours, whatever its description says of how it
  // erases (tmux erases in colour and does not say so). Where the screen is
  // the whole terminal and it does not erase in colour, the pen may stay.
  if (codes_.back_color_erase || rows_ != window.rows || columns_ != Screen::kColumns) {
    draft.out += codes_.reset;
    picture.pen.reset();
  }
  draft.out += codes_.clear;
  picture.row_known.fill(false);
}

bool FrameEncoder::Scroll(Draft& draft, int by, const Screen& screen, const Window& window) const {
  const int rows = window.rows;
  // The letter's rows scroll alone: the hint below them stays.
  const bool region = rows < rows_;
  if (region) {
    const std::string limit = codes_.ScrollRegion(0, rows - 1);
    if (limit.empty()) return false;
    draft.out += limit;
    // Where a scroll region leaves the cursor differs between terminals.
    draft.picture.cursor.reset();
  }
  draft.strayed = true;
  // The rows scrolled in are blanks in the current background on most
  // terminals, in the terminal's own on some: those are not known. They are
  // as wide as the terminal, so on one wider than the screen they come in
  // the terminal's own colours, whatever its description says (as for the
  // clear), and the screen's blanks are drawn after.
  const uint8_t blank = PlainBlank(screen.At(window.shows[rows - 1], Screen::kColumns - 1).attribute);
  const bool known = codes_.back_color_erase && columns_ == Screen::kColumns;
  if (known) {
    SetPen(draft, blank);
  } else if (codes_.back_color_erase || columns_ != Screen::kColumns) {
    draft.out += codes_.reset;
    draft.picture.pen.reset();
  }
  MoveTo(draft, rows - 1, 0, false);
  draft.out.append(static_cast<size_t>(by), '\n');
  if (region) {
    draft.out += codes_.ScrollRegion(0, rows_ - 1);
    draft.picture.cursor.reset();
  }
  TerminalPicture& picture = draft.picture;
  const auto row_cells = static_cast<std::ptrdiff_t>(Screen::kColumns);
  std::copy(picture.cells.begin() + by * row_cells, picture.cells.begin() + rows * row_cells, picture.cells.begin());
  std::copy(picture.row_known.begin() + by, picture.row_known.begin() + rows, picture.row_known.begin());
  for (int row = rows - by; row < rows; ++row) {
    picture.row_known[row] = known;
    std::fill_n(picture.cells.begin() + row * row_cells, row_cells, Cell{' ', blank});
  }
  return true;
}

FrameEncoder::Cells FrameEncoder::Wanted(const Screen& screen, const Window& window) const {
  Cells wanted;
  for (int row = 0; row < window.rows; ++row) {
    Cell* cells = &wanted[static_cast<size_t>(row * Screen::kColumns)];
    for (int column = 0; column < Screen::kColumns; ++column) {
      // With colours, every cell is drawn as it stands.
      cells[column] =
          any_marks_on_blank_ ? Drawn(screen, window.shows[row], column) : screen.At(window.shows[row], column);
    }
  }
  return wanted;
}

bool FrameEncoder::DrawCells(Draft& draft, const Cells& wanted, const Window& window, uint8_t typing,
                             size_t budget) const {
  TerminalPicture& picture = draft.picture;
  // Writing the terminal's bottom-right cell would scroll a terminal that
  // wraps at once; such a terminal keeps that one cell as it was.
  const bool skip_corner = columns_ == Screen::kColumns && codes_.auto_margin && !codes_.eat_newline_glitch;
  const bool can_erase = codes_.back_color_erase && !Code(kErase, 1).empty();
  for (int row = 0; row < window.rows; ++row) {
    const bool known = picture.row_known[row];
    const Cell* want = &wanted[static_cast<size_t>(row * Screen::kColumns)];
    // Most rows of most frames stand as they did.
    if (known && std::equal(want, want + Screen::kColumns, &picture.At(row, 0))) continue;
    auto changed = [&](int column) { return !known || !SameLook(picture.At(row, column), want[column]); };
    // Where the row's blanks run to its end in one background, they can be
    // erased in one go instead of written one by one.
    int tail = Screen::kColumns;
    if (can_erase) {
      const Cell last = want[Screen::kColumns - 1];
      if (GlyphCopiesAsSpace(last.glyph) && !MarksShowOnBlank(last.attribute)) {
        while (tail > 0) {
          const Cell cell = want[tail - 1];
          if (!GlyphCopiesAsSpace(cell.glyph) || Background(cell.attribute) != Background(last.attribute) ||
              MarksShowOnBlank(cell.attribute)) {
            break;
          }
          --tail;
        }
      }
      size_t blanks = 0;
      for (int column = tail; column < Screen::kColumns; ++column) blanks += changed(column) ? 1 : 0;
      // Worth it when the blanks to write cost more than the erase and the
      // move to it.
      if (blanks <= Code(kErase, Screen::kColumns - tail).size()) tail = Screen::kColumns;
    }
    for (int column = 0; column < tail; ++column) {
      if (!changed(column)) continue;
      if (skip_corner && row == rows_ - 1 && column == Screen::kColumns - 1) continue;
      MoveTo(draft, row, column, true);
      // A blank in the pen as it is, where that looks the same; but one in
      // the colour the letter writes in next gives the pen that colour, for
      // the key it echoes.
      Cell cell = want[column];
      if (GlyphCopiesAsSpace(cell.glyph) && picture.pen && cell.attribute != typing &&
          SameLook(Cell{cell.glyph, *picture.pen}, cell)) {
        cell.attribute = *picture.pen;
      }
      SetPen(draft, cell.attribute);
      Put(draft, row, column, cell);
    }
    if (tail < Screen::kColumns) Erase(draft, row, tail, want[tail].attribute);
    picture.row_known[row] = true;
    if (draft.out.size() >= budget) return false;
  }
  return true;
}

void FrameEncoder::DrawHint(Draft& draft, std::string_view hint) const {
  TerminalPicture& picture = draft.picture;
  MoveTo(draft, Screen::kRows, 0, false);
  draft.strayed = true;
  draft.out += codes_.reset;
  if (!hint.empty()) draft.out += codes_.dim + std::string(hint) + codes_.reset;
  // Without an erase, blanks over what is left of the hint before.
  size_t end = hint.size();
  if (codes_.erase_line.empty()) {
    if (picture.hint.size() > end) {
      draft.out.append(picture.hint.size() - end, ' ');
      end = picture.hint.size();
    }
  } else {
    draft.out += codes_.erase_line;
  }
  picture.pen.reset();
  picture.hint = hint;
  if (end < static_cast<size_t>(columns_)) {
    picture.cursor = CursorPlace{Screen::kRows, static_cast<int>(end), false};
  } else {
    picture.cursor.reset();
  }
}

void FrameEncoder::PlaceCursor(Draft& draft, const Screen& screen, const Window& window) const {
  const int row = window.TerminalRow(screen.CursorRow());
  // The cursor's row is left out only while it is empty; the cursor then
  // stays hidden rather than standing on a row it does not belong to.
  if (row < 0) return;
  MoveTo(draft, row, screen.CursorColumn(), false);
}

std::string FrameEncoder::Frame(std::optional<TerminalPicture>& shown, const Screen& screen, const Window& window,
                                std::string_view hint) const {
  if (rows_ <= Screen::kRows) hint = {};
  if (shown && screen.Changes() == shown->changes && screen.Bells() == shown->bells && hint == shown->hint &&
      window == shown->window) {
    return {};
  }
  Draft start;
  if (shown) {
    start.picture = *shown;
  } else {
    start.picture.cursor_visible = true;  // not known: hidden to be sure
    // The whole reset, character set and all, for a terminal that another
    // program may have left in any state.
    start.out += codes_.reset;
  }
  start.strayed = !start.picture.cursor || !start.picture.cursor_visible;
  const bool ring = !shown || screen.Bells() != shown->bells;
  auto finish = [&](Draft& draft) {
    if (hint != draft.picture.hint) DrawHint(draft, hint);
    if (ring) draft.out += codes_.bell;  // once per frame, however many rang
    PlaceCursor(draft, screen, window);
  };

  const Cells wanted = Wanted(screen, window);
  std::optional<Draft> best;
  auto clear = [&](Draft& draft) {
    Clear(draft, screen, window);
    return true;
  };
  // A way is drawn to its end only while it is shorter than the best so far.
  auto weigh = [&](Draft draft, auto prepare) {
    if (!prepare(draft)) return;
    const size_t budget = best ? best->out.size() : std::string::npos;
    if (!DrawCells(draft, wanted, window, screen.TextAttribute(), budget)) return;
    finish(draft);
    if (!best || draft.out.size() < best->out.size()) best = std::move(draft);
  };
  if (!shown) {
    weigh(start, clear);
  } else {
    // After a scroll where the terminal can make one; the changes alone;
    // everything afresh: whichever is shortest.
    const uint64_t scrolled = screen.Scrolls() - shown->scrolls;
    if (scrolled > 0 && scrolled < static_cast<uint64_t>(window.rows)) {
      weigh(start, [&](Draft& draft) { return Scroll(draft, static_cast<int>(scrolled), screen, window); });
    }
    weigh(start, [](Draft&) { return true; });
    // A redraw writes at least every glyph that is not blank.
    size_t least = codes_.clear.size();
    for (int row = 0; row < window.rows && least < best->out.size(); ++row) {
      for (int column = 0; column < Screen::kColumns; ++column) {
        least += GlyphCopiesAsSpace(screen.At(window.shows[row], column).glyph) ? 0 : 1;
      }
    }
    if (best->out.size() > least) weigh(start, clear);
  }

  // The cursor is hidden while it goes about the terminal, so that it is
  // never seen anywhere but where it belongs; moving along its own row, as
  // an echo does, it is simply seen to move.
  const bool was_visible = start.picture.cursor_visible;
  const bool show = window.TerminalRow(screen.CursorRow()) >= 0;
  std::string out;
  if (was_visible && (best->strayed || !show)) out += codes_.hide_cursor;
  out += best->out;
  if (show && (!was_visible || best->strayed)) out += codes_.show_cursor;
  best->picture.cursor_visible = show;
  best->picture.changes = screen.Changes();
  best->picture.bells = screen.Bells();
  best->picture.scrolls = screen.Scrolls();
  best->picture.window = window;
  shown = std::move(best->picture);
  return out;
}

std::string FrameEncoder::Ending(TerminalPicture& shown, const Screen& screen, const Window& window) const {
  Draft draft;
  draft.picture = shown;
  draft.strayed = !shown.cursor || !shown.cursor_visible;
  // Blanks the letter wrote carry its black; the shell's own rows should
  // not, on a terminal with a light background. Rows with text stay.
  const int cursor = screen.CursorRow();
  const int cursor_at = window.TerminalRow(cursor);
  bool rest_blank = true;
  for (int column = screen.CursorColumn(); column < Screen::kColumns; ++column) {
    if (!GlyphLooksBlank(screen.At(cursor, column).glyph)) rest_blank = false;
  }
  // Where the rows to the window's end are all to go, one erase takes them.
  int all_blank_from = window.rows;
  while (all_blank_from > cursor_at + 1 && RowLooksEmpty(screen, window.shows[all_blank_from - 1])) --all_blank_from;
  bool plain_colours = false;
  auto plain = [&](int row, int column, bool to_the_end) {
    MoveTo(draft, row, column, false);
    if (!plain_colours) draft.out += codes_.reset;
    plain_colours = true;
    draft.picture.pen.reset();
    draft.out += to_the_end ? codes_.erase_below : codes_.erase_line;
  };
  const bool one_erase = !codes_.erase_below.empty();
  int first_row = cursor_at + 1;
  if (cursor_at >= 0 && rest_blank) {
    const bool to_the_end = one_erase && all_blank_from == cursor_at + 1;
    plain(cursor_at, screen.CursorColumn(), to_the_end);
    if (to_the_end) first_row = window.rows;
  }
  for (int row = first_row; row < window.rows; ++row) {
    if (one_erase && row == all_blank_from) {
      plain(row, 0, true);
      break;
    }
    if (RowLooksEmpty(screen, window.shows[row])) plain(row, 0, false);
  }
  if (cursor_at >= 0) MoveTo(draft, cursor_at, screen.CursorColumn(), false);
  std::string out;
  if (shown.cursor_visible && draft.strayed) out += codes_.hide_cursor;
  out += draft.out;
  shown = std::move(draft.picture);
  shown.cursor_visible = false;  // shown again when the terminal is handed back
  return out;
}

}  // namespace letter
