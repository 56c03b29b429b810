// The bytes the renderer sends, against a greedy encoder written here on its
// own from what the terminal's description offers, for the same change of
// screen:
//
// - every screen of the introduction and every menu, from the one before;
// - a story scrolling, a frame after every few lines, at several distances;
// - one-row scrolls of a poem that leaves most of the screen empty;
// - a poem shown in pages, a frame at every page's wait.
//
// The encoder walks the cells in reading order and writes those that look
// different (a blank shows only its background). To reach each it takes the
// cheapest of the cursor address, line feeds with a column address, a
// carriage return with a move right, a move right along the row and writing
// the cells between again; it writes each change of colour as one SGR; a
// row's blank end in one background it erases with EL. Before that it may
// scroll the screen with line feeds at its bottom by as many rows as the
// screen scrolled, and it may instead clear and draw everything, in the
// colour of any of the screen's blanks; it takes the cheapest. Blanks that a
// scroll, an erase or a clear leave are in the current colour only where the
// description says the terminal erases so (bce); elsewhere they are written.
// It hides the cursor around a frame that moves it. It is meant for a colour
// terminal of 80x25, as tmux and xterm are.
//
// usage: frame_bytes [TERM]   (default: xterm-256color)
// Prints one line per screen of the tour and per distance of the story, then
// the summary lines that bench/measure.py reads.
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
#include "terminal/frame_encoder.hpp"

// From terminfo (ncurses), declared here: its header defines a macro for
// every capability name, which would clash with the terminal codes' names.
extern "C" {
char* tigetstr(const char* name);
char* tiparm(const char* capability, ...);
int tigetflag(const char* name);
int setupterm(const char* term, int fd, int* error);
}

namespace letter::bench {
namespace {

constexpr int kRows = Screen::kRows;
constexpr int kColumns = Screen::kColumns;
constexpr int kCells = kRows * kColumns;

// A terminfo string with its numbers put in and its delays left out;
// nothing when the terminal lacks it.
std::optional<std::string> Capability(const char* name, int first = 0, int second = 0) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return std::nullopt;
  char* expanded = tiparm(value, first, second);
  if (expanded == nullptr) return std::nullopt;
  std::string text = expanded;
  for (size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<")) {
    size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    text.erase(at, end - at + 1);
  }
  return text;
}

// What the encoder takes from the terminal's description, once.
struct Abilities {
  std::vector<std::string> address;  // cup, by cell
  std::vector<std::string> column;   // hpa, by column; empty without it
  std::vector<std::string> right;    // cuf, by count; empty without it
  std::string hide, show, clear, erase_line;
  bool erases_in_colour = false;  // terminfo's bce
  bool corner_scrolls = false;    // am without xenl: the last cell wraps at once

  static Abilities Of() {
    Abilities can;
    for (int cell = 0; cell < kCells; ++cell)
      can.address.push_back(*Capability("cup", cell / kColumns, cell % kColumns));
    for (int n = 0; n <= kColumns; ++n) {
      can.column.push_back(Capability("hpa", n).value_or(""));
      can.right.push_back(Capability("cuf", n).value_or(""));
    }
    can.hide = Capability("civis").value_or("");
    can.show = Capability("cnorm").value_or("");
    can.clear = *Capability("clear");
    can.erase_line = Capability("el").value_or("");
    can.erases_in_colour = tigetflag("bce") > 0;
    can.corner_scrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    return can;
  }

  // One SGR from `from` (nothing: not known) to `to`, colours from the
  // 256-colour palette as the renderer chooses them.
  static std::string Sgr(std::optional<uint8_t> from, uint8_t to) {
    if (from == to) return {};
    std::string parameters;
    auto add = [&](const std::string& p) { parameters += (parameters.empty() ? "" : ";") + p; };
    const bool restart = !from || (Blinks(*from) && !Blinks(to));
    if (restart) add("0");
    if (Blinks(to) && (restart || !Blinks(*from))) add("5");
    if (restart || Foreground(*from) != Foreground(to)) add("38;5;" + std::to_string(Nearest256(Foreground(to))));
    if (restart || Background(*from) != Background(to)) add("48;5;" + std::to_string(Nearest256(Background(to))));
    return "\x1b[" + parameters + "m";
  }
};

bool Blank(uint8_t glyph) { return glyph == ' ' || glyph == 0; }
bool LookAlike(const Cell& a, const Cell& b) {
  return a == b || (Blank(a.glyph) && Blank(b.glyph) && Background(a.attribute) == Background(b.attribute));
}

// What the terminal shows: cells, which rows are not known, the colour and
// the cursor (a cell index; with `pending`, at the end of its row waiting to
// wrap).
struct Shown {
  std::array<Cell, kCells> cells{};
  std::array<bool, kRows> known{};
  std::optional<uint8_t> pen;
  std::optional<int> cursor;
  bool pending = false;
};

struct Encoded {
  size_t bytes = 0;
  bool moved = false;  // a move other than writing on
};

class Encoder {
 public:
  explicit Encoder(const Abilities& can) : can_(can) {}

  // The cheapest move to `cell`, or writing the cells between again.
  size_t Move(const Shown& shown, int cell) const {
    const int row = cell / kColumns, column = cell % kColumns;
    size_t best = can_.address[static_cast<size_t>(cell)].size();
    if (!shown.cursor) return best;
    const int at_row = *shown.cursor / kColumns, at_column = *shown.cursor % kColumns;
    if (shown.pending) {
      if (row == at_row + 1 && column == 0) return 0;
      if (row >= at_row) best = std::min(best, 1 + static_cast<size_t>(row - at_row) + Across(shown, row, 0, column));
      return best;
    }
    if (row == at_row && column > at_column) best = std::min(best, Across(shown, row, at_column, column));
    if (row > at_row) {
      const size_t feeds = static_cast<size_t>(row - at_row);
      if (!can_.column[static_cast<size_t>(column)].empty()) {
        best = std::min(best, feeds + can_.column[static_cast<size_t>(column)].size());
      }
      best = std::min(best, 1 + feeds + Across(shown, row, 0, column));
    }
    if (row == at_row) best = std::min(best, 1 + Across(shown, row, 0, column));
    return best;
  }

  // From `from` to `to` along `row`: a move right, or the cells again.
  size_t Across(const Shown& shown, int row, int from, int to) const {
    if (from == to) return 0;
    size_t best =
        can_.right[static_cast<size_t>(to - from)].empty() ? 1000 : can_.right[static_cast<size_t>(to - from)].size();
    if (!can_.column[static_cast<size_t>(to)].empty())
      best = std::min(best, can_.column[static_cast<size_t>(to)].size());
    if (shown.known[row] && shown.pen) {
      size_t again = 0;
      for (int c = from; c < to && again < best; ++c) {
        const Cell cell = shown.cells[static_cast<size_t>(row * kColumns + c)];
        if (!LookAlike(cell, Cell{cell.glyph, *shown.pen})) {
          again = best;
          break;
        }
        again += Cp437ToUtf8(cell.glyph).size();
      }
      best = std::min(best, again);
    }
    return best;
  }

  // Writes the cells that look different; `shown` ends as the terminal is.
  void DrawChanges(Encoded& out, Shown& shown, const Screen& target) const {
    for (int row = 0; row < kRows; ++row) {
      // The blank end of the row, where erasing it is cheaper.
      int tail = kColumns;
      const Cell last = target.At(row, kColumns - 1);
      if (Blank(last.glyph)) {
        while (tail > 0 && Blank(target.At(row, tail - 1).glyph) &&
               Background(target.At(row, tail - 1).attribute) == Background(last.attribute)) {
          --tail;
        }
      }
      int blanks = 0;
      for (int c = tail; c < kColumns; ++c) {
        if (!shown.known[row] || !LookAlike(shown.cells[static_cast<size_t>(row * kColumns + c)], target.At(row, c)))
          ++blanks;
      }
      if (!can_.erases_in_colour || can_.erase_line.empty() || static_cast<size_t>(blanks) <= can_.erase_line.size()) {
        tail = kColumns;
      }
      for (int c = 0; c < tail; ++c) {
        const int cell = row * kColumns + c;
        const Cell want = target.At(row, c);
        if (shown.known[row] && LookAlike(shown.cells[static_cast<size_t>(cell)], want)) continue;
        // A terminal that wraps at once would scroll on its last cell.
        if (cell == kCells - 1 && can_.corner_scrolls) continue;
        Place(out, shown, cell);
        out.bytes += Abilities::Sgr(shown.pen, want.attribute).size() + Cp437ToUtf8(want.glyph).size();
        shown.pen = want.attribute;
        shown.cells[static_cast<size_t>(cell)] = want;
        if (c == kColumns - 1) {
          shown.pending = true;
        } else {
          shown.cursor = cell + 1;
        }
      }
      if (tail < kColumns) {
        Place(out, shown, row * kColumns + tail);
        const Cell blank = target.At(row, tail);
        out.bytes += Abilities::Sgr(shown.pen, blank.attribute).size() + can_.erase_line.size();
        shown.pen = blank.attribute;
        for (int c = tail; c < kColumns; ++c)
          shown.cells[static_cast<size_t>(row * kColumns + c)] = Cell{' ', blank.attribute};
      }
      shown.known[row] = true;
    }
  }

  // The whole frame, the cheapest way: scrolled first or not, or drawn anew.
  Encoded Frame(Shown& shown, const Screen& target, int scrolled) const {
    Shown best_shown = shown;
    Encoded best;
    DrawChanges(best, best_shown, target);
    Finish(best, best_shown, target);
    if (scrolled > 0 && scrolled < kRows) {
      Shown moved = shown;
      Encoded out;
      const uint8_t blank = target.At(kRows - 1, kColumns - 1).attribute;
      out.bytes += Abilities::Sgr(moved.pen, blank).size();
      moved.pen = blank;
      Place(out, moved, (kRows - 1) * kColumns);
      out.bytes += static_cast<size_t>(scrolled);
      out.moved = true;
      std::copy(shown.cells.begin() + scrolled * kColumns, shown.cells.end(), moved.cells.begin());
      std::copy(shown.known.begin() + scrolled, shown.known.end(), moved.known.begin());
      for (int row = kRows - scrolled; row < kRows; ++row) {
        moved.known[row] = can_.erases_in_colour;
        std::fill_n(moved.cells.begin() + row * kColumns, kColumns, Cell{' ', blank});
      }
      DrawChanges(out, moved, target);
      Finish(out, moved, target);
      if (out.bytes < best.bytes) best = out, best_shown = moved;
    }
    std::vector<uint8_t> colours;
    for (int cell = 0; cell < kCells; ++cell) {
      const Cell here = target.At(cell / kColumns, cell % kColumns);
      if (Blank(here.glyph) && std::find(colours.begin(), colours.end(), here.attribute) == colours.end()) {
        colours.push_back(here.attribute);
      }
    }
    if (colours.empty()) colours.push_back(0x07);
    for (uint8_t attribute : colours) {
      Shown fresh;
      Encoded out;
      out.bytes = Abilities::Sgr(shown.pen, attribute).size() + can_.clear.size();
      out.moved = true;
      fresh.known.fill(can_.erases_in_colour);
      fresh.cells.fill(Cell{' ', attribute});
      fresh.pen = attribute;
      fresh.cursor = 0;
      DrawChanges(out, fresh, target);
      Finish(out, fresh, target);
      if (out.bytes < best.bytes) best = out, best_shown = fresh;
    }
    shown = best_shown;
    if (best.bytes == 0) return best;
    if (best.moved) best.bytes += can_.hide.size() + can_.show.size();
    return best;
  }

 private:
  void Place(Encoded& out, Shown& shown, int cell) const {
    if (shown.cursor == cell && !shown.pending) return;
    const size_t bytes = Move(shown, cell);
    if (!(shown.pending && bytes == 0)) out.moved = true;
    out.bytes += bytes;
    shown.cursor = cell;
    shown.pending = false;
  }

  void Finish(Encoded& out, Shown& shown, const Screen& target) const {
    Place(out, shown, target.CursorRow() * kColumns + target.CursorColumn());
  }

  const Abilities& can_;
};

struct Tally {
  size_t sent = 0, reference = 0;
  double worst = 0;  // sent / reference, the worst frame
  int frames = 0;
  void Add(size_t frame, size_t encoded) {
    sent += frame;
    reference += encoded;
    ++frames;
    if (encoded > 0) worst = std::max(worst, static_cast<double>(frame) / static_cast<double>(encoded));
    if (encoded == 0 && frame > 0) worst = 1e9;
  }
  double Ratio() const { return reference == 0 ? 1.0 : static_cast<double>(sent) / static_cast<double>(reference); }
  void Say(const char* name) const {
    std::printf("%s: ratio %.3f (%zu bytes against %zu, %d frames), worst frame %.3f\n", name, Ratio(), sent, reference,
                frames, worst);
  }
};

// The renderer and the encoder side by side, each from what it showed last.
class Pair {
 public:
  Pair(const TerminalCodes& codes, const Abilities& can) : renderer_(codes, true), encoder_(can) {
    renderer_.SetSize(kRows, kColumns);
    shown_.known.fill(false);
  }

  // The renderer's frame, and the bytes of the encoder's.
  std::pair<std::string, size_t> Frame(const Screen& screen) {
    std::string sent = renderer_.Frame(picture_, screen, ChooseWindow(screen, kRows, false), {});
    const int scrolled = static_cast<int>(screen.Scrolls() - scrolls_);
    scrolls_ = screen.Scrolls();
    const size_t encoded = encoder_.Frame(shown_, screen, scrolled).bytes;
    return {sent, encoded};
  }

 private:
  FrameEncoder renderer_;
  std::optional<TerminalPicture> picture_;
  Encoder encoder_;
  Shown shown_;
  uint64_t scrolls_ = 0;
};

// Frames at every wait of a run of the letter; the first is left out, being
// the same for both.
class MeasuringDisplay : public Display {
 public:
  MeasuringDisplay(const TerminalCodes& codes, const Abilities& can, bool print) : pair_(codes, can), print_(print) {}

  void OfferProgress(const Screen&) override {}
  void PresentBeforeWait(const Screen& screen, Awaiting) override {
    const bool first = waits_++ == 0;
    const int rows = ChangedRows(screen);
    const auto [frame, encoded] = pair_.Frame(screen);
    const size_t sent = frame.size();
    last_ = screen;
    if (first) return;
    if (encoded == 0 && rows == 0) {
      unchanged_sent_ += sent;
      return;
    }
    // An echo of a typed key is a frame of its own kind.
    if (rows == 1 && screen.CursorRow() == echo_row_) {
      echoes.Add(sent, encoded);
      most_echo = std::max(most_echo, sent);
      // One that needs no change of colour.
      if (frame.find('\x1b') == std::string::npos) most_plain_echo = std::max(most_plain_echo, sent);
      return;
    }
    echo_row_ = screen.CursorRow();
    tally.Add(sent, encoded);
    if (print_) {
      std::printf("%-42s %6zu %6zu  %.2f\n", ("\"" + RowText(screen, 0).substr(0, 40) + "\"").c_str(), sent, encoded,
                  encoded == 0 ? 0.0 : static_cast<double>(sent) / static_cast<double>(encoded));
    }
  }

  Tally tally, echoes;
  size_t most_echo = 0;
  size_t most_plain_echo = 0;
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

  Pair pair_;
  bool print_;
  Screen last_;
  int waits_ = 0;
  int echo_row_ = -1;
  size_t unchanged_sent_ = 0;
};

// `text` written into the screen a few lines between frames, as a view that
// shows a file whole does, once the screen is full.
Tally Scrolling(const TerminalCodes& codes, const Abilities& can, const std::string& text, int distance, int frames) {
  ScriptedKeyboard keys("");
  RecordingDisplay nothing(RecordingDisplay::Keep::kCounts);
  Console console(keys, nothing);
  console.SetTextColor(White);
  console.ClearScreen();
  Pair pair(codes, can);
  Tally tally;
  size_t at = 0;
  auto lines = [&](int count) {
    for (; count > 0; --count) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) at = 0, end = text.find("\r\n");
      end += 2;
      console.WriteLines(reinterpret_cast<const uint8_t*>(text.data()) + at, end - at);
      at = end;
    }
  };
  lines(kRows);
  pair.Frame(console.screen());
  for (int frame = 0; frame < frames; ++frame) {
    lines(distance);
    const auto [sent, encoded] = pair.Frame(console.screen());
    tally.Add(sent.size(), encoded);
  }
  return tally;
}

// A poem: stanzas of four short lines, three empty lines between them.
std::string Poem(int stanzas) {
  static const char* const kLines[] = {"When the night is long and still", "I think of you", "and the stars",
                                       "come out to see", "Of all the roads I walked", "this one leads home"};
  std::string text;
  for (int stanza = 0; stanza < stanzas; ++stanza) {
    for (int line = 0; line < 4; ++line) text += std::string(kLines[(stanza + line) % 6]) + "\r\n";
    text += "\r\n\r\n\r\n";
  }
  return text;
}

int Main(int argc, char** argv) {
  const char* term = argc > 1 ? argv[1] : "xterm-256color";
  setenv("TERM", term, 1);
  int error = 0;
  if (setupterm(term, 1, &error) != 0) {
    std::fprintf(stderr, "frame_bytes: no terminfo entry for %s\n", term);
    return 1;
  }
  const TerminalCodes codes = TerminalCodes::ForTerminal(1);
  const Abilities can = Abilities::Of();

  std::printf("%-42s %6s %6s  %s\n", "screen (top row)", "sent", "greedy", "ratio");
  MeasuringDisplay menus(codes, can, true);
  {
    // The introduction, then every menu: each category and each of its
    // lists, left with a number that names nothing, and 99.
    ScriptedKeyboard keys("\r\r\r" "1\r0\r\r" "2\r1\r0\r\r2\r0\r\r22\r" "3\r1\r0\r\r2\r0\r\r3\r" "4\r100\r" "99\r");
    Console console(keys, menus);
    MemoryDrive drive;
    RunProgram(console, drive);
  }

  MeasuringDisplay paged(codes, can, false);
  {
    // A poem of 2000 lines in pages: an Enter at each page's wait.
    MemoryDrive drive;
    drive.Add("just.dat", Poem(285));
    ScriptedKeyboard keys("\r\r\r" "3\r1\r2\r" + std::string(2000 / 23 + 2, '\r') + "3\r99\r");
    Console console(keys, paged);
    RunProgram(console, drive);
  }

  std::printf("\n%-42s %8s %8s  %s  %s\n", "story scrolling, lines between frames", "sent", "greedy", "ratio", "worst");
  static const std::string prose = Prose(4 << 20);
  Tally story;
  for (int distance : {1, 2, 3, 5, 8, 13, 24, 40}) {
    const Tally tally = Scrolling(codes, can, prose, distance, 200);
    std::printf("%-42d %8zu %8zu  %.3f   %.3f\n", distance, tally.sent / 200, tally.reference / 200, tally.Ratio(),
                tally.worst);
    story.sent += tally.sent;
    story.reference += tally.reference;
    story.frames += tally.frames;
    story.worst = std::max(story.worst, tally.worst);
  }
  const Tally poem = Scrolling(codes, can, Poem(100), 1, 400);

  std::printf("\nunchanged screen: %zu bytes\n", menus.unchanged_sent() + paged.unchanged_sent());
  std::printf(
      "echo: %zu bytes at most in the pen's colour, %zu with a change of colour; %d echoes, %zu bytes against %zu\n",
      menus.most_plain_echo, menus.most_echo, menus.echoes.frames, menus.echoes.sent, menus.echoes.reference);
  menus.tally.Say("menus");
  story.Say("story");
  poem.Say("one-row scrolls");
  paged.tally.Say("paged poem");
  return 0;
}

}  // namespace
}  // namespace letter::bench

int main(int argc, char** argv) { return letter::bench::Main(argc, argv); }
