// The whole letter over any stream of keys, on a small disk that holds every
// data file. A run can end in three ways only: 99 at the main menu (exit 0,
// the main menu on the screen), Ctrl-Break (exit 255, "^C" before the
// cursor) or a typed choice that is no number (exit 106 and its report).
// Every file exists, so no other run-time error may appear.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "reader/catalogue.hpp"
#include "reader/program.hpp"
#include "support/memory_drive.hpp"

using namespace letter;

namespace {

// The text of the rows above the cursor, joined, so that a two-character
// mark split by the wrap at column 80 is still found at its end.
std::string TextBeforeCursor(const Screen& screen) {
  std::string text;
  for (int row = std::max(0, screen.CursorRow() - 2); row < screen.CursorRow(); ++row) text += RowText(screen, row);
  return text;
}

bool EndsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testing::MemoryDrive drive;
  static const std::vector<CatalogueItem> items = AllItems();
  for (const CatalogueItem& item : items) {
    // Two lines naming the file: enough to page and to show whole.
    const std::string name(item.file_name);
    drive.Add(name, name + "\r\n" + name + "\r\n");
  }
  fuzz::FuzzKeyboard keys(data, size);
  fuzz::CheckingDisplay display;
  Console console(keys, display);
  Ending ending = RunProgram(console, drive);
  const Screen& screen = console.screen();
  fuzz::CheckCursor(screen);
  fuzz::Check(ending.signal == 0, "a signal nobody sent");
  fuzz::Check(drive.open_files() <= 1, "more than one data file open");
  fuzz::Check(screen.CursorColumn() == 0, "the end did not leave the cursor at the start of a row");
  const std::string before = TextBeforeCursor(screen);
  switch (ending.exit_code) {
    case 0:
      // Empty lines typed at the prompt may have scrolled the menu away.
      fuzz::Check(screen.Scrolls() > 0 ||
                      RowText(screen, 0) == "-------------------------  MAIN MENU  -----------------------------",
                  "exit 0 away from the main menu");
      fuzz::Check(!before.empty(), "exit 0 with nothing typed");
      break;
    case kBreakExitCode:
      fuzz::Check(EndsWith(before, "^C"), "Ctrl-Break without ^C");
      break;
    case 106:
      fuzz::Check(before.find("Runtime error 106 at ") != std::string::npos && EndsWith(before, "."),
                  "error 106 without its report");
      break;
    default:
      fuzz::Fail("an exit code the letter does not have");
  }
  return 0;
}
