#include "web/page_io.hpp"

#include <emscripten/emscripten.h>

#include "console/cp437.hpp"

// The page's half of these lives in page.js, on the module object.
EM_JS(int, TakePageKey, (), { return Module.letterTakeKey(); });
EM_ASYNC_JS(int, WaitForPageKey, (), { return await Module.letterNextKey(); });
EM_JS(void, DrawOnPage,
      (const uint32_t* cells, int cursor_row, int cursor_column, int bells, int moment, double scrolls), {
        Module.letterDraw(HEAPU32.subarray(cells >> 2, (cells >> 2) + 2000), cursor_row, cursor_column, bells,
                          moment, scrolls);
      });

namespace letter {

Key KeyFromPage(int page_key) {
  if (page_key == kPageExtendedKey) return kKeyExtended;
  if (page_key == kPageCtrlC) return kKeyBreak;
  // Control keys come as their control codes, as from a terminal.
  if (page_key >= 0 && page_key < 32) return page_key;
  if (page_key < 0) return kKeyExtended;
  int byte = TypedCp437(static_cast<char32_t>(page_key));
  return byte >= 0 ? byte : kKeyExtended;
}

Key PageKeyboard::ReadKey() {
  int key = TakePageKey();
  if (key == kPageNoKey) key = WaitForPageKey();
  return KeyFromPage(key);
}

// A wait hands the page control anyway, unless the key is already queued.
void PageDisplay::PresentBeforeWait(const Screen& screen, Awaiting awaiting) {
  Draw(screen, awaiting == Awaiting::kChoice ? PageMoment::kChoice : PageMoment::kEnter);
  last_breath_ = emscripten_get_now();
}

// A breath hands the page control through a timer, which lets it paint and
// run its key handler before the run goes on.
void PageDisplay::OfferProgress(const Screen& screen) {
  if (emscripten_get_now() - last_breath_ < kBreathMilliseconds) return;
  Draw(screen, PageMoment::kProgress);
  emscripten_sleep(0);
  last_breath_ = emscripten_get_now();
}

void PageDisplay::Finish(const Screen& screen) { Draw(screen, PageMoment::kFinished); }

void PageDisplay::Draw(const Screen& screen, PageMoment moment) {
  static_assert(Screen::kRows * Screen::kColumns == 2000, "the page reads 2000 cells");
  for (int row = 0; row < Screen::kRows; ++row) {
    for (int column = 0; column < Screen::kColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      cells_[row * Screen::kColumns + column] =
          (static_cast<uint32_t>(Cp437ToUnicode(cell.glyph)) << 8) | cell.attribute;
    }
  }
  // The page sounds the bell when the count has grown since its last look.
  int bells = static_cast<int>(screen.Bells() - bells_);
  bells_ = screen.Bells();
  // The scroll count tells the page where the line being typed began, after
  // an echo that scrolled the screen.
  DrawOnPage(cells_, moment == PageMoment::kFinished ? -1 : screen.CursorRow(), screen.CursorColumn(), bells,
             static_cast<int>(moment), static_cast<double>(screen.Scrolls()));
}

}  // namespace letter
