// Any bytes written to the screen, shown on a terminal in frames: every frame
// replayed must show the screen itself, glyph by glyph and colour by colour,
// and the last leave the terminal as a redraw of its screen would; whatever a
// data file holds, a frame carries only the renderer's own control
// sequences and printable text. An escape, a C1 byte or broken UTF-8 from the
// file would let the file retitle, recolour or reprogram the reader's
// terminal; the replay refuses every byte it does not know.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/colors.hpp"
#include "console/cp437.hpp"
#include "console/screen.hpp"
#include "fuzz_support.hpp"
#include "support/replay_terminal.hpp"
#include "terminal/frame_encoder.hpp"
#include "terminal/terminal_codes.hpp"

using namespace letter;
using testing::ReplayTerminal;

namespace {

// The glyphs a terminal without UTF-8 is sent stand for the screen's in
// ASCII; with UTF-8 they are the screen's own.
void CheckShowsScreen(const ReplayTerminal& terminal, const Screen& screen, const Window& window, bool utf8) {
  for (int t = 0; t < window.rows; ++t) {
    const int r = window.shows[t];
    for (int c = 0; c < Screen::kColumns; ++c) {
      const Cell cell = screen.At(r, c);
      const ReplayTerminal::Glyph& shown = terminal.At(t, c);
      const char32_t want = utf8 ? Cp437ToUnicode(cell.glyph) : static_cast<char32_t>(Cp437ToAscii(cell.glyph));
      fuzz::Check(shown.ch == want, "a glyph that is not the screen's");
      fuzz::Check(shown.background == testing::PaletteIndex(Background(cell.attribute)),
                  "a background that is not the screen's");
      if (cell.glyph == ' ' || cell.glyph == 0) continue;
      fuzz::Check(shown.foreground == testing::PaletteIndex(Foreground(cell.attribute)),
                  "a colour that is not the screen's");
      fuzz::Check(shown.blink == Blinks(cell.attribute), "a blink that is not the screen's");
    }
  }
  if (window.TerminalRow(screen.CursorRow()) >= 0) {
    fuzz::Check(terminal.cursor_visible, "the cursor hidden");
    fuzz::Check(terminal.row == window.TerminalRow(screen.CursorRow()) && terminal.column == screen.CursorColumn(),
                "the cursor not where the screen's is");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Two bytes of set-up: UTF-8 or not, whether line feeds also return, the
  // terminal's size, and the colours; then runs of bytes, each shown as one
  // frame.
  const bool utf8 = (data[0] & 1) != 0;
  ReplayTerminal::Options options;
  options.line_feed_returns = (data[0] & 2) != 0;
  constexpr int kSizes[4][2] = {{25, 80}, {24, 80}, {30, 100}, {23, 81}};
  const int rows = kSizes[(data[0] >> 2) & 3][0];
  const int columns = kSizes[(data[0] >> 2) & 3][1];
  const uint8_t attribute = data[1];
  FrameEncoder encoder(TerminalCodes::Ansi(), utf8);
  encoder.SetSize(rows, columns);
  std::optional<TerminalPicture> shown;
  ReplayTerminal terminal(rows, columns, options);
  Screen screen;
  screen.SetTextAttribute(attribute);
  size_t at = 2;
  while (at < size) {
    const size_t run = std::min<size_t>(size - at, 64);
    for (size_t i = 0; i < run; ++i) screen.Put(data[at + i]);
    screen.SetTextAttribute(static_cast<uint8_t>(screen.TextAttribute() + data[at]));
    at += run;
    const Window window = ChooseWindow(screen, rows, false);
    const std::string hint = (data[at - 1] & 1) != 0 ? "Press Enter to go on." : "";
    fuzz::Check(terminal.Feed(encoder.Frame(shown, screen, window, hint)), "a frame the terminal cannot take");
    CheckShowsScreen(terminal, screen, window, utf8);
  }
  // The last frame against a redraw of its screen, the cursor included.
  if (size > 2) {
    const Window window = ChooseWindow(screen, rows, false);
    const std::string hint = (data[size - 1] & 1) != 0 ? "Press Enter to go on." : "";
    FrameEncoder fresh(TerminalCodes::Ansi(), utf8);
    fresh.SetSize(rows, columns);
    std::optional<TerminalPicture> nothing;
    ReplayTerminal redrawn(rows, columns, options);
    fuzz::Check(redrawn.Feed(fresh.Frame(nothing, screen, window, hint)), "a redraw the terminal cannot take");
    fuzz::Check(!testing::Difference(terminal, redrawn), "a frame that leaves other than a redraw");
  }
  return 0;
}
