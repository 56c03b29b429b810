// The letter in a web page: the page calls letter_run once for every run, with
// the folder or the diskette image of the module's file system that is drive
// A for that run.
#include <emscripten/emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>

#include "console/console.hpp"
#include "console/fat_drive.hpp"
#include "console/host_drive.hpp"
#include "console/text_scan.hpp"
#include "reader/program.hpp"
#include "web/page_io.hpp"
#include "web/reader_drive.hpp"

namespace {

// Set by the page's Ctrl-C while the program writes, as the terminal's
// signal handler sets it: the program may be far from its next key read.
volatile std::sig_atomic_t interrupt = 0;

int RunOn(letter::Drive& drive);

}  // namespace

extern "C" {

// The name of the text kernels this module runs: "simd128" or "portable".
EMSCRIPTEN_KEEPALIVE const char* letter_kernels() { return letter::text_scan::Active().name; }

// Ctrl-Break, noticed at the program's next screen write or key read.
EMSCRIPTEN_KEEPALIVE void letter_break() { interrupt = SIGINT; }

// Runs the letter to its end and returns its exit code; the last screen stays
// on the page. `path` names drive A in the module's file system: a folder, or
// a diskette image the reader gave the page.
EMSCRIPTEN_KEEPALIVE int letter_run(const char* path) {
  using namespace letter;
  struct stat status;
  if (stat(path, &status) != 0) return kDriveNotReady;
  std::unique_ptr<Drive> drive;
  if (S_ISDIR(status.st_mode)) {
    // Drive A is the folder the program starts in, as in the terminal.
    if (chdir(path) != 0) return kDriveNotReady;
    drive = std::make_unique<HostDrive>(path);
  } else {
    drive = OpenImageDrive(path);
  }
  return RunOn(*drive);
}

// A run on the reader's own disk, read from the browser's files: `image`
// names the one image the reader gave, or is empty for their files.
EMSCRIPTEN_KEEPALIVE int letter_run_reader(const char* image) {
  std::unique_ptr<letter::Drive> drive = *image != '\0' ? letter::OpenReaderImage(image) : letter::OpenReaderFiles();
  return RunOn(*drive);
}

}  // extern "C"

namespace {

int RunOn(letter::Drive& drive) {
  using namespace letter;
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

}  // namespace

// The page starts the first run itself, once the module is ready.
int main() { return 0; }
