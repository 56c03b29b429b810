// Prints what the page's script needs to know of the program, as the
// script's own constants, for the build step that joins the script: the
// screen's size, the keys the page queues, what a line holds, what each
// drawing is and the exit code of Ctrl-Break come from here alone.
#include <cstdio>

#include "console/console.hpp"
#include "console/keys.hpp"
#include "console/screen.hpp"
#include "console/stops.hpp"
#include "web/page_io.hpp"

namespace {

void Constant(const char* name, int value) { std::printf("const %s = %d;\n", name, value); }

}  // namespace

int main() {
  using namespace letter;
  std::printf("// Made by the build from the program's own values.\n");
  Constant("ROWS", Screen::kRows);
  Constant("COLUMNS", Screen::kColumns);
  Constant("EXTENDED", kPageExtendedKey);
  Constant("NO_KEY", kPageNoKey);
  Constant("CTRL_C", kPageCtrlC);
  Constant("BACKSPACE", kKeyBackspace);
  Constant("ENTER", kKeyEnter);
  Constant("ESCAPE", kKeyEscape);
  Constant("LINE_LIMIT", Console::kLineLimit);
  Constant("PROGRESS", static_cast<int>(PageMoment::kProgress));
  Constant("CHOICE", static_cast<int>(PageMoment::kChoice));
  Constant("AWAIT_ENTER", static_cast<int>(PageMoment::kEnter));
  Constant("FINISHED", static_cast<int>(PageMoment::kFinished));
  Constant("BREAK_EXIT_CODE", kBreakExitCode);
  return 0;
}
