// The letter in a web page: the page calls letter_run once for every run, with
// the folder of the module's file system that is drive A for that run.
#include <emscripten/emscripten.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "console/console.hpp"
#include "console/host_drive.hpp"
#include "reader/program.hpp"
#include "web/page_io.hpp"

namespace {

// Set by the page's Ctrl-C while the program writes, as the terminal's
// signal handler sets it: the program may be far from its next key read.
volatile std::sig_atomic_t interrupt = 0;

}  // namespace

extern "C" {

// Ctrl-Break, noticed at the program's next screen write or key read.
EMSCRIPTEN_KEEPALIVE void letter_break() { interrupt = SIGINT; }

// Runs the letter to its end and returns its exit code; the last screen stays
// on the page.
EMSCRIPTEN_KEEPALIVE int letter_run(const char* folder) {
  using namespace letter;
  // Drive A is the folder the program starts in, as in the terminal.
  if (chdir(folder) != 0) return kDriveNotReady;
  HostDrive drive(folder);
  PageKeyboard keyboard;
  PageDisplay display;
  Console console(keyboard, display);
  // A break that ended the last run is not this run's.
  interrupt = 0;
  console.WatchInterrupts(&interrupt);
  Ending ending = RunProgram(console, drive);
  display.Finish(console.screen());
  return ending.exit_code;
}

}  // extern "C"

// The page starts the first run itself, once the module is ready.
int main() { return 0; }
