// The bytes the renderer sends for each screen of the introduction and each
// menu, against a minimal encoding of the cells that changed since the screen
// before: their glyphs in UTF-8, blanks written out (the terminals measured
// cannot clear in a colour), one colour change per run of same-coloured cells
// and one cursor move per run of changed cells.
//
// usage: frame_bytes [TERM]   (default: the ANSI codes every terminal speaks)
// Prints one line per screen and, last, the worst ratio.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.hpp"
#include "console/colors.hpp"
#include "console/cp437.hpp"
#include "reader/program.hpp"
#include "terminal/tty_display.hpp"

namespace letter::bench {
namespace {

// The cheapest change of colour from `from` (-1: unknown) to `to`.
size_t ColourChange(const TerminalCodes& codes, int from, uint8_t to) {
  size_t bytes = 0;
  if (from < 0 || Foreground(static_cast<uint8_t>(from)) != Foreground(to)) bytes += codes.Foreground(Foreground(to)).size();
  if (from < 0 || Background(static_cast<uint8_t>(from)) != Background(to)) bytes += codes.Background(Background(to)).size();
  if (Blinks(to) && (from < 0 || !Blinks(static_cast<uint8_t>(from)))) bytes += codes.blink.size();
  // Blink goes off only with everything else, and the colours come back after.
  if (!Blinks(to) && from >= 0 && Blinks(static_cast<uint8_t>(from))) {
    bytes = codes.reset.size() + codes.Foreground(Foreground(to)).size() + codes.Background(Background(to)).size();
  }
  return bytes;
}

size_t Minimal(const TerminalCodes& codes, const Screen& before, const Screen& after, bool first) {
  size_t bytes = 0;
  int colour = first ? -1 : -2;  // -2: whatever the last screen left, found at the first changed cell
  for (int row = 0; row < Screen::kRows; ++row) {
    bool in_run = false;
    for (int column = 0; column < Screen::kColumns; ++column) {
      Cell cell = after.At(row, column);
      if (!first && cell == before.At(row, column)) {
        in_run = false;
        continue;
      }
      if (!in_run) bytes += codes.MoveTo(row, column).size();
      in_run = true;
      if (colour == -2) colour = before.At(row, column).attribute;
      if (colour != cell.attribute) bytes += ColourChange(codes, colour, cell.attribute);
      colour = cell.attribute;
      bytes += Cp437ToUtf8(cell.glyph).size();
    }
  }
  if (first || after.CursorRow() != before.CursorRow() || after.CursorColumn() != before.CursorColumn()) {
    bytes += codes.MoveTo(after.CursorRow(), after.CursorColumn()).size();
  }
  return bytes;
}

// Renders each screen the letter waits on, once, as a terminal would get it.
class MeasuringDisplay : public Display {
 public:
  explicit MeasuringDisplay(const TerminalCodes& codes) : codes_(codes), display_(-1, codes, true) {}

  void OfferProgress(const Screen&) override {}
  void PresentBeforeWait(const Screen& screen, Awaiting) override {
    const bool first = shots_ == 0;
    std::string frame = display_.Frame(screen);
    size_t minimal = Minimal(codes_, last_, screen, first);
    bool same = !first && minimal == 0;
    if (!same || !frame.empty()) {
      double ratio = minimal == 0 ? (frame.empty() ? 1.0 : 1e9) : static_cast<double>(frame.size()) / static_cast<double>(minimal);
      std::string title = RowText(screen, 0).substr(0, 40);
      // The echo of a typed key is not a screen of its own.
      if (changed_rows(screen) > 1 || first) {
        std::printf("%-42s %6zu %6zu  %.2f\n", ("\"" + title + "\"").c_str(), frame.size(), minimal, ratio);
        if (ratio > worst_) worst_ = ratio;
      }
    }
    if (same && !frame.empty()) unchanged_sent_ += frame.size();
    last_ = screen;
    ++shots_;
  }

  double worst() const { return worst_; }
  size_t unchanged_sent() const { return unchanged_sent_; }

 private:
  int changed_rows(const Screen& screen) const {
    int rows = 0;
    for (int row = 0; row < Screen::kRows; ++row) {
      for (int column = 0; column < Screen::kColumns; ++column) {
        if (!(screen.At(row, column) == last_.At(row, column))) {
          ++rows;
          break;
        }
      }
    }
    return rows;
  }

  const TerminalCodes& codes_;
  TtyDisplay display_;
  Screen last_;
  int shots_ = 0;
  double worst_ = 0;
  size_t unchanged_sent_ = 0;
};

int Main(int argc, char** argv) {
  TerminalCodes codes = TerminalCodes::Ansi();
  if (argc > 1) {
    setenv("TERM", argv[1], 1);
    codes = TerminalCodes::ForTerminal(1);
  }
  std::printf("%-42s %6s %6s  %s\n", "screen (top row)", "sent", "min", "ratio");
  MeasuringDisplay display(codes);
  // The introduction, then every menu: each category and each of its lists,
  // left with a number that names nothing, and 99.
  ScriptedKeyboard keys("\r\r\r" "1\r0\r\r" "2\r1\r0\r\r2\r0\r\r22\r" "3\r1\r0\r\r2\r0\r\r3\r" "4\r100\r" "99\r");
  Console console(keys, display);
  MemoryDrive drive;
  RunProgram(console, drive);
  // A screen shown again without a change.
  TtyDisplay repeat(-1, codes, true);
  repeat.Frame(console.screen());
  std::printf("unchanged screen: %zu bytes\n", repeat.Frame(console.screen()).size() + display.unchanged_sent());
  std::printf("worst ratio: %.2f\n", display.worst());
  return 0;
}

}  // namespace
}  // namespace letter::bench

int main(int argc, char** argv) { return letter::bench::Main(argc, argv); }
