// In-process figures: writing and scrolling the screen, the two viewers over a
// long file, and the frames the terminal renderer builds.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.hpp"
#include "console/data_file.hpp"
#include "console/text_scan.hpp"
#include "reader/program.hpp"
#include "terminal/frame_encoder.hpp"

namespace letter::bench {
namespace {

const std::string& Text() {
  static const std::string text = Prose(8 << 20);
  return text;
}

// The text as the screen gets it from a viewer: lines ended by CR LF.
void ScreenPutByteByByte(benchmark::State& state) {
  const std::string& text = Text();
  Screen screen;
  for (auto _ : state) {
    for (char c : text) screen.Put(static_cast<uint8_t>(c));
    benchmark::DoNotOptimize(screen.CursorRow());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ScreenPutByteByByte)->Unit(benchmark::kMillisecond);

// One line at a time, its line end with it: what the screen costs where the
// reckoning of what scrolls away never pays.
void ScreenPutLinesPerLine(benchmark::State& state) {
  const std::string& text = Text();
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  Screen screen;
  for (auto _ : state) {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\r', start);
      end = end == std::string::npos ? text.size() : std::min(end + 2, text.size());
      screen.PutLines(bytes + start, end - start);
      start = end;
    }
    benchmark::DoNotOptimize(screen.CursorRow());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ScreenPutLinesPerLine)->Unit(benchmark::kMillisecond);

// `text` to a screen as the viewers hand it over, in the console's chunks,
// once per iteration.
void PutLinesInChunks(benchmark::State& state, const std::string& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  Screen screen;
  for (auto _ : state) {
    for (size_t at = 0; at < text.size(); at += Console::kWritesPerShow) {
      screen.PutLines(bytes + at, std::min<size_t>(Console::kWritesPerShow, text.size() - at));
    }
    benchmark::DoNotOptimize(screen.CursorRow());
  }
}

// The text as the viewers hand it over, in the console's chunks, with each
// set of scanning kernels the machine runs (the argument picks one).
void ScreenPutLines(benchmark::State& state) {
  const std::vector<const text_scan::Kernels*> all = text_scan::Runnable();
  if (static_cast<size_t>(state.range(0)) >= all.size()) {
    state.SkipWithError("this machine does not run these kernels");
    return;
  }
  const text_scan::Kernels& before = text_scan::Active();
  text_scan::Use(*all[static_cast<size_t>(state.range(0))]);
  state.SetLabel(all[static_cast<size_t>(state.range(0))]->name);
  const std::string& text = Text();
  PutLinesInChunks(state, text);
  text_scan::Use(before);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ScreenPutLines)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The data file's one look at what it hands out, over the text in its reads
// of 128 KiB, with each set of kernels (the argument picks one): the line
// ends, the Ctrl-Z, and what the screen is told of the lines.
void FindLines(benchmark::State& state) {
  const std::vector<const text_scan::Kernels*> all = text_scan::Runnable();
  if (static_cast<size_t>(state.range(0)) >= all.size()) {
    state.SkipWithError("this machine does not run these kernels");
    return;
  }
  const text_scan::Kernels& kernels = *all[static_cast<size_t>(state.range(0))];
  state.SetLabel(kernels.name);
  const std::string& text = Text();
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (auto _ : state) {
    for (size_t at = 0; at < text.size(); at += DosTextFile::kBufferSize) {
      const size_t count = std::min<size_t>(DosTextFile::kBufferSize, text.size() - at);
      benchmark::DoNotOptimize(kernels.find_lines(bytes + at, count, DosTextFile::kAllLines));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(FindLines)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// 8 MB of one byte that acts, as a file of nothing else reaches the screen.
void ScreenPutLinesOfOneByte(benchmark::State& state) {
  const std::string text(8 << 20, static_cast<char>(state.range(0)));
  PutLinesInChunks(state, text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ScreenPutLinesOfOneByte)->Arg('\n')->Arg('\a')->Arg('\b')->Arg('\r')->Unit(benchmark::kMillisecond);

// 8 MB of the mixes that are hardest to reckon without writing cells: a
// glyph and a byte that acts in turn, lines with no end, Unix text, bytes
// of every value but Ctrl-Z.
std::string Mix(int kind) {
  static const char* const kRepeated[] = {"a\n", "a\a", "a\b", "ab\b", "\r\n\n"};
  std::string text;
  text.reserve(8 << 20);
  if (kind < 5) {
    while (text.size() < (8 << 20)) text += kRepeated[kind];
  } else if (kind == 5) {
    for (char c : Text()) text += c == '\r' ? '.' : c == '\n' ? 'x' : c;
  } else if (kind == 6) {
    for (char c : Text()) {
      if (c != '\r') text += c;
    }
  } else {
    uint64_t seed = 6;
    while (text.size() < (8 << 20)) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      const char byte = static_cast<char>(seed >> 56);
      text += byte == '\x1a' ? 'z' : byte;
    }
  }
  text.resize(8 << 20);
  return text;
}

void ScreenPutLinesOfMix(benchmark::State& state) {
  static const char* const kNames[] = {"a LF", "a BEL", "a BS", "ab BS", "CR LF LF", "no line end", "Unix text",
                                       "random bytes"};
  const std::string text = Mix(static_cast<int>(state.range(0)));
  state.SetLabel(kNames[state.range(0)]);
  PutLinesInChunks(state, text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ScreenPutLinesOfMix)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// The cursor's way alone through the same mixes, a screen's window at a
// time: what the reckoning of what scrolls away costs before any cell.
void CursorMotionOfMix(benchmark::State& state) {
  static const char* const kNames[] = {"a LF", "a BEL", "a BS", "ab BS", "CR LF LF", "no line end", "Unix text",
                                       "random bytes"};
  const std::string text = Mix(static_cast<int>(state.range(0)));
  state.SetLabel(kNames[state.range(0)]);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  constexpr size_t kWindow = 128 * 1024;
  std::vector<text_scan::Checkpoint> checkpoints(kWindow / text_scan::kCheckpointBytes + 2);
  const text_scan::Kernels& scan = text_scan::Active();
  for (auto _ : state) {
    int column = 0;
    for (size_t at = 0; at < text.size(); at += kWindow) {
      column = scan.cursor_motion(bytes + at, std::min(kWindow, text.size() - at), column, checkpoints.data()).column;
    }
    benchmark::DoNotOptimize(column);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(CursorMotionOfMix)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// Line feeds on the bottom row: each one scrolls the whole screen.
void ScreenScroll(benchmark::State& state) {
  Screen screen;
  for (int row = 0; row < Screen::kRows; ++row) screen.Put('\n');
  for (auto _ : state) {
    screen.Put('x');
    screen.Put('\n');
  }
  benchmark::DoNotOptimize(screen.Scrolls());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(ScreenScroll);

// A whole run of the letter that shows one long file: a Deep Thoughts page
// (ShowPlain) or a poem (ShowPaged, an Enter after each page).
void View(benchmark::State& state, const char* name, std::string keys) {
  auto text = std::make_shared<const std::string>(Text());
  for (auto _ : state) {
    MemoryDrive drive;
    drive.Add(name, text);
    ScriptedKeyboard keyboard(keys);
    RecordingDisplay display(RecordingDisplay::Keep::kCounts);
    Console console(keyboard, display);
    benchmark::DoNotOptimize(RunProgram(console, drive).exit_code);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
}

void ViewersShowPlain(benchmark::State& state) { View(state, "dt1.dat", "\r\r\r2\r1\r1\r\r"); }
BENCHMARK(ViewersShowPlain)->Unit(benchmark::kMillisecond);

void ViewersShowPaged(benchmark::State& state) {
  View(state, "just.dat", "\r\r\r3\r1\r2\r" + std::string(Text().size() / 23 / 40, '\r'));
}
BENCHMARK(ViewersShowPaged)->Unit(benchmark::kMillisecond);

// The renderer during a long view: one more line of text and a scroll
// between frames, so that every row has changed.
void TtyDisplayFrameAfterAScroll(benchmark::State& state) {
  const FrameEncoder encoder(TerminalCodes::Ansi(), true);
  std::optional<TerminalPicture> shown;
  Screen screen;
  const std::string& text = Text();
  size_t start = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    size_t end = text.find('\r', start);
    if (end == std::string::npos) start = 0, end = text.find('\r');
    screen.PutLines(reinterpret_cast<const uint8_t*>(text.data()) + start, end + 2 - start);
    start = end + 2;
    bytes += encoder.Frame(shown, screen, ChooseWindow(screen, Screen::kRows, false), {}).size();
  }
  state.counters["bytes/frame"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(TtyDisplayFrameAfterAScroll);

// The renderer when nothing changed: it must find that out cheaply and send nothing.
void TtyDisplayFrameUnchanged(benchmark::State& state) {
  const FrameEncoder encoder(TerminalCodes::Ansi(), true);
  std::optional<TerminalPicture> shown;
  Screen screen;
  for (char c : Text().substr(0, 3000)) screen.Put(static_cast<uint8_t>(c));
  encoder.Frame(shown, screen, ChooseWindow(screen, Screen::kRows, false), {});
  for (auto _ : state) {
    benchmark::DoNotOptimize(encoder.Frame(shown, screen, ChooseWindow(screen, Screen::kRows, false), {}).size());
  }
}
BENCHMARK(TtyDisplayFrameUnchanged);

}  // namespace
}  // namespace letter::bench

BENCHMARK_MAIN();
