// The bytes the renderer sends, against an encoder written here on its own,
// from what the terminal can do rather than from what the renderer does, for
// the same change of screen:
//
// - every screen of the introduction and every menu, from the one before;
// - a story scrolling, a frame after every few lines, at several distances.
//
// The encoder walks the cells in reading order and writes those that changed;
// for each gap between two changed cells it takes the cheaper of a cursor
// move and writing the unchanged cells of the gap again (across the end of a
// row as well, where the terminal wraps). Before that it may scroll the
// letter's rows by any number of rows, where the terminal can scroll them
// (index at the bottom row, several at once, or delete lines at the top), and
// it may instead clear and draw everything; it takes the cheapest of all.
// Rows a scroll brings in are not known unless the terminal erases in the
// current colour. Like the renderer, it hides the cursor while it draws.
//
// usage: frame_bytes [TERM]   (default: the ANSI codes every terminal speaks)
// Prints one line per screen and per distance, then the summary lines that
// bench/measure.py reads.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "console/colors.hpp"
#include "console/cp437.hpp"
#include "reader/program.hpp"
#include "terminal/tty_display.hpp"

// From terminfo (ncurses), declared here: its header defines a macro for
// every capability name, which would clash with the terminal codes' names.
extern "C" {
char* tigetstr(const char* name);
char* tiparm(const char* capability, ...);
}

namespace letter::bench {
namespace {

constexpr int kRows = Screen::kRows;
constexpr int kColumns = Screen::kColumns;
constexpr int kCells = kRows * kColumns;

// A terminfo string with its numbers put in, or the ANSI form without a
// terminal description; nothing when the terminal lacks it.
std::optional<std::string> Capability(bool described, const char* name, const std::string& ansi, int number = 0) {
  if (!described) return ansi;
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return std::nullopt;
  char* expanded = tiparm(value, number);
  if (expanded == nullptr) return std::nullopt;
  std::string text = expanded;
  // Delays ($<5>) are padding, never sent.
  for (size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<")) {
    size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    text.erase(at, end - at + 1);
  }
  return text;
}

// What the encoder knows of the terminal it draws on.
struct Abilities {
  const TerminalCodes* codes;
  bool described;
  bool utf8 = true;

  size_t Glyph(uint8_t glyph) const { return utf8 ? Cp437ToUtf8(glyph).size() : 1; }
  size_t Move(int cell) const { return codes->MoveTo(cell / kColumns, cell % kColumns).size(); }
  size_t Attribute(int from, uint8_t to) const {
    if (from == to) return 0;
    std::string out;
    codes->AttributeChange(out, from, to);
    return out.size();
  }
  // The cheapest way to scroll the 25 rows of an 80x25 terminal up by `by`.
  std::optional<size_t> Scroll(int by) const {
    std::optional<size_t> best;
    auto take = [&](size_t bytes) { best = best ? std::min(*best, bytes) : bytes; };
    if (auto index = Capability(described, "ind", "\n"))
      take(Move(kCells - kColumns) + static_cast<size_t>(by) * index->size());
    if (auto indexes = Capability(described, "indn", "\x1b[" + std::to_string(by) + "S", by)) {
      take(Move(kCells - kColumns) + indexes->size());
    }
    if (auto deletes = Capability(described, "dl", "\x1b[" + std::to_string(by) + "M", by))
      take(Move(0) + deletes->size());
    return best;
  }
};

// What the terminal shows: cells, which rows are not known, the colour and
// the cursor (-1 where not known; a cell index one past the row's end means
// the terminal waits to wrap).
struct Shown {
  std::array<Cell, kCells> cells{};
  std::array<bool, kRows> unknown{};
  int attribute = -1;
  int cursor = -1;
};

// The bytes that bring the terminal from `shown` to `target` by writing the
// changed cells; `shown` ends as the terminal then is.
size_t DrawChanges(const Abilities& can, Shown& shown, const Screen& target) {
  const TerminalCodes& codes = *can.codes;
  // A terminal that wraps at once scrolls when its last cell is written.
  const bool corner_writable = !codes.auto_margin || codes.eat_newline_glitch;
  auto wanted = [&](int cell) { return target.At(cell / kColumns, cell % kColumns); };
  auto changed = [&](int cell) {
    if (cell == kCells - 1 && !corner_writable) return false;
    return shown.unknown[cell / kColumns] || !(shown.cells[cell] == wanted(cell));
  };
  size_t bytes = 0;
  for (int cell = 0; cell < kCells; ++cell) {
    if (!changed(cell)) continue;
    const Cell want = wanted(cell);
    if (shown.cursor != cell) {
      // A move, or the cells between again, whichever is cheaper.
      const size_t move = can.Move(cell) + can.Attribute(shown.attribute, want.attribute);
      std::optional<size_t> again;
      int attribute = shown.attribute;
      if (shown.cursor >= 0 && shown.cursor < cell &&
          (codes.auto_margin || shown.cursor / kColumns == cell / kColumns)) {
        size_t cost = 0;
        for (int between = shown.cursor; between < cell; ++between) {
          cost += can.Attribute(attribute, shown.cells[between].attribute) + can.Glyph(shown.cells[between].glyph);
          attribute = shown.cells[between].attribute;
        }
        again = cost + can.Attribute(attribute, want.attribute);
      }
      if (again && *again < move) {
        bytes += *again;
      } else {
        bytes += move;
      }
    } else {
      bytes += can.Attribute(shown.attribute, want.attribute);
    }
    bytes += can.Glyph(want.glyph);
    shown.cells[cell] = want;
    shown.attribute = want.attribute;
    // Past the last column the cursor goes on only where the terminal wraps.
    shown.cursor = (cell + 1) % kColumns != 0 || codes.auto_margin ? cell + 1 : -1;
  }
  shown.unknown.fill(false);
  return bytes;
}

// The colours of the screen's blank cells, each once.
std::vector<uint8_t> BlankColours(const Screen& target) {
  std::vector<uint8_t> colours;
  for (int cell = 0; cell < kCells; ++cell) {
    const Cell here = target.At(cell / kColumns, cell % kColumns);
    if (here.glyph == ' ' && std::find(colours.begin(), colours.end(), here.attribute) == colours.end()) {
      colours.push_back(here.attribute);
    }
  }
  return colours;
}

// The whole frame, the cheapest way: scrolled first or not, or drawn anew.
size_t Encode(const Abilities& can, Shown& shown, const Screen& target) {
  const TerminalCodes& codes = *can.codes;
  Shown best_shown = shown;
  size_t best = DrawChanges(can, best_shown, target);
  for (int by = 1; by < kRows; ++by) {
    std::optional<size_t> scroll = can.Scroll(by);
    if (!scroll) continue;
    Shown moved = shown;
    std::copy(shown.cells.begin() + by * kColumns, shown.cells.end(), moved.cells.begin());
    std::copy(shown.unknown.begin() + by, shown.unknown.end(), moved.unknown.begin());
    for (int row = kRows - by; row < kRows; ++row) {
      moved.unknown[row] = !codes.back_color_erase;
      std::fill_n(moved.cells.begin() + row * kColumns, kColumns,
                  Cell{' ', static_cast<uint8_t>(std::max(shown.attribute, 0))});
    }
    moved.cursor = -1;
    size_t bytes = *scroll + DrawChanges(can, moved, target);
    if (bytes < best) best = bytes, best_shown = moved;
  }
  Shown fresh;
  fresh.unknown.fill(true);
  fresh.cursor = 0;
  const Shown cleared = fresh;
  size_t redraw = codes.reset.size() + codes.clear.size() + DrawChanges(can, fresh, target);
  if (redraw < best) best = redraw, best_shown = fresh;
  // Where the terminal erases in the current colour, clearing in the colour
  // of the screen's blanks leaves only the rest to draw.
  if (codes.back_color_erase) {
    for (uint8_t attribute : BlankColours(target)) {
      Shown blank = cleared;
      blank.unknown.fill(false);
      blank.cells.fill(Cell{' ', attribute});
      blank.attribute = attribute;
      const size_t bytes =
          codes.reset.size() + can.Attribute(-1, attribute) + codes.clear.size() + DrawChanges(can, blank, target);
      if (bytes < best) best = bytes, best_shown = blank;
    }
  }
  shown = best_shown;
  const int cursor = target.CursorRow() * kColumns + target.CursorColumn();
  if (shown.cursor != cursor) {
    best += can.Move(cursor);
    shown.cursor = cursor;
  }
  if (best == 0) return 0;
  return codes.hide_cursor.size() + best + codes.show_cursor.size();
}

// The same frame drawn from nothing, for the bar "never more than that".
size_t FullRedraw(const Abilities& can, const Screen& target) {
  Shown fresh;
  fresh.unknown.fill(true);
  fresh.cursor = 0;
  const size_t cells = DrawChanges(can, fresh, target);
  return can.codes->hide_cursor.size() + can.codes->reset.size() + can.codes->clear.size() + cells +
         can.Move(target.CursorRow() * kColumns + target.CursorColumn()) + can.codes->show_cursor.size();
}

struct Tally {
  size_t sent = 0, tightest = 0;
  double worst = 0;          // sent / tightest, the worst frame
  double over_redraw = 0;    // sent / full redraw, the worst frame
  void Add(size_t frame, size_t encoded, size_t redraw) {
    sent += frame;
    tightest += encoded;
    if (encoded > 0) worst = std::max(worst, static_cast<double>(frame) / static_cast<double>(encoded));
    if (encoded == 0 && frame > 0) worst = 1e9;
    over_redraw = std::max(over_redraw, static_cast<double>(frame) / static_cast<double>(redraw));
  }
  double Ratio() const { return tightest == 0 ? 1.0 : static_cast<double>(sent) / static_cast<double>(tightest); }
};

// Renders each screen the letter waits on, once, beside the encoder.
class MeasuringDisplay : public Display {
 public:
  explicit MeasuringDisplay(const Abilities& can) : can_(can), display_(-1, *can.codes, true) {
    display_.SetSize(kRows, kColumns);
    shown_.unknown.fill(true);
  }

  void OfferProgress(const Screen&) override {}
  void PresentBeforeWait(const Screen& screen, Awaiting) override {
    const bool first = shots_++ == 0;
    const std::string frame = display_.Frame(screen);
    const int rows = ChangedRows(screen);
    const size_t encoded = Encode(can_, shown_, screen);
    last_ = screen;
    if (!first && encoded == 0) {
      unchanged_sent_ += frame.size();
      return;
    }
    // The echo of a typed key is not a screen of its own.
    if (!first && rows < 2) return;
    tally_.Add(frame.size(), encoded, FullRedraw(can_, screen));
    std::string title = RowText(screen, 0).substr(0, 40);
    title.insert(title.begin(), '"');
    title.push_back('"');
    std::printf("%-42s %6zu %6zu  %.2f\n", title.c_str(), frame.size(),
                encoded, encoded == 0 ? 0.0 : static_cast<double>(frame.size()) / static_cast<double>(encoded));
  }

  const Tally& tally() const { return tally_; }
  size_t unchanged_sent() const { return unchanged_sent_; }

 private:
  int ChangedRows(const Screen& screen) const {
    int rows = 0;
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        if (!(screen.At(row, column) == last_.At(row, column))) {
          ++rows;
          break;
        }
      }
    }
    return rows;
  }

  const Abilities& can_;
  TtyDisplay display_;
  Shown shown_;
  Screen last_;
  int shots_ = 0;
  Tally tally_;
  size_t unchanged_sent_ = 0;
};

// A story in White, as the Wistlore stories are shown, a frame after every
// `distance` lines once the screen is full.
Tally ScrollingStory(const Abilities& can, int distance, int frames) {
  static const std::string text = Prose(4 << 20);
  ScriptedKeyboard keys("");
  RecordingDisplay nothing(RecordingDisplay::Keep::kCounts);
  Console console(keys, nothing);
  console.SetTextColor(White);
  console.ClearScreen();
  TtyDisplay display(-1, *can.codes, true);
  display.SetSize(kRows, kColumns);
  Shown shown;
  shown.unknown.fill(true);
  Tally tally;
  size_t at = 0;
  auto lines = [&](int count) {
    for (; count > 0; --count) {
      size_t end = text.find("\r\n", at) + 2;
      console.WriteLines(reinterpret_cast<const uint8_t*>(text.data()) + at, end - at);
      at = end;
    }
  };
  lines(kRows);
  display.Frame(console.screen());
  Encode(can, shown, console.screen());
  for (int frame = 0; frame < frames; ++frame) {
    lines(distance);
    const size_t sent = display.Frame(console.screen()).size();
    tally.Add(sent, Encode(can, shown, console.screen()), FullRedraw(can, console.screen()));
  }
  return tally;
}

int Main(int argc, char** argv) {
  TerminalCodes codes = TerminalCodes::Ansi();
  bool described = false;
  if (argc > 1) {
    setenv("TERM", argv[1], 1);
    codes = TerminalCodes::ForTerminal(1);
    described = true;
  }
  const Abilities can{&codes, described};

  std::printf("%-42s %6s %6s  %s\n", "screen (top row)", "sent", "least", "ratio");
  MeasuringDisplay display(can);
  // The introduction, then every menu: each category and each of its lists,
  // left with a number that names nothing, and 99.
  ScriptedKeyboard keys("\r\r\r" "1\r0\r\r" "2\r1\r0\r\r2\r0\r\r22\r" "3\r1\r0\r\r2\r0\r\r3\r" "4\r100\r" "99\r");
  Console console(keys, display);
  MemoryDrive drive;
  RunProgram(console, drive);
  // A screen shown again without a change.
  TtyDisplay repeat(-1, codes, true);
  repeat.SetSize(kRows, kColumns);
  repeat.Frame(console.screen());
  const size_t unchanged = repeat.Frame(console.screen()).size() + display.unchanged_sent();

  std::printf("\n%-42s %8s %8s  %s  %s  %s\n", "story scrolling, lines between frames", "sent", "least", "ratio",
              "worst", "/redraw");
  Tally story;
  for (int distance : {1, 2, 3, 5, 8, 13, 24, 40}) {
    const Tally tally = ScrollingStory(can, distance, 200);
    std::printf("%-42d %8zu %8zu  %.2f   %.2f   %.2f\n", distance, tally.sent / 200, tally.tightest / 200,
                tally.Ratio(), tally.worst, tally.over_redraw);
    story.sent += tally.sent;
    story.tightest += tally.tightest;
    story.worst = std::max(story.worst, tally.Ratio());
    story.over_redraw = std::max(story.over_redraw, tally.over_redraw);
  }

  std::printf("\nunchanged screen: %zu bytes\n", unchanged);
  std::printf("screens: ratio %.2f (%zu bytes against %zu), worst screen %.2f, worst against a full redraw %.2f\n",
              display.tally().Ratio(), display.tally().sent, display.tally().tightest, display.tally().worst,
              display.tally().over_redraw);
  std::printf(
      "story: ratio %.2f (%zu bytes against %zu), worst distance %.2f, worst frame against a full redraw %.2f\n",
      story.Ratio(), story.sent, story.tightest, story.worst, story.over_redraw);
  return 0;
}

}  // namespace
}  // namespace letter::bench

int main(int argc, char** argv) { return letter::bench::Main(argc, argv); }
