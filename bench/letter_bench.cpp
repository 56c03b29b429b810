// In-process figures: writing and scrolling the screen, the two viewers over a
// long file, and the frames the terminal renderer builds.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.hpp"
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

void ScreenPutRunPerLine(benchmark::State& state) {
  const std::string& text = Text();
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  Screen screen;
  for (auto _ : state) {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\r', start);
      if (end == std::string::npos) end = text.size();
      screen.PutRun(bytes + start, end - start);
      screen.Put('\r');
      screen.Put('\n');
      start = end + 2;
    }
    benchmark::DoNotOptimize(screen.CursorRow());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ScreenPutRunPerLine)->Unit(benchmark::kMillisecond);

// Text with no line ends at all: what copying costs without the line ends.
void ScreenPutRunGlyphsOnly(benchmark::State& state) {
  std::string text = Text();
  for (char& c : text) c = c == '\r' || c == '\n' ? '.' : c;
  Screen screen;
  for (auto _ : state) {
    screen.PutRun(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    benchmark::DoNotOptimize(screen.CursorRow());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ScreenPutRunGlyphsOnly)->Unit(benchmark::kMillisecond);

// PutRun over many lines at once.
void ScreenPutRunManyLines(benchmark::State& state) {
  const std::string& text = Text();
  Screen screen;
  for (auto _ : state) {
    screen.PutRun(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    benchmark::DoNotOptimize(screen.CursorRow());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ScreenPutRunManyLines)->Unit(benchmark::kMillisecond);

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
BENCHMARK(ScreenPutLines)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// 8 MB of one byte that acts, as a file of nothing else reaches the screen.
void ScreenPutLinesOfOneByte(benchmark::State& state) {
  const std::string text(8 << 20, static_cast<char>(state.range(0)));
  PutLinesInChunks(state, text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ScreenPutLinesOfOneByte)->Arg('\n')->Arg('\a')->Arg('\b')->Arg('\r')->Unit(benchmark::kMillisecond);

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
    screen.PutRun(reinterpret_cast<const uint8_t*>(text.data()) + start, end - start);
    screen.Put('\r');
    screen.Put('\n');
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
