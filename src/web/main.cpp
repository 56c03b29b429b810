// The letter in a web page: the page calls letter_run once for every run, with
// the folder or the diskette image of the module's file system that is drive
// A for that run.
#include <emscripten/emscripten.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>

#include "console/console.hpp"
#include "console/dos_words.hpp"
#include "console/drive_at.hpp"
#include "console/text_scan.hpp"
#include "reader/program.hpp"
#include "web/page_io.hpp"
#include "web/reader_drive.hpp"

namespace {

// Set by the page's Ctrl-C while the program writes, as the terminal's
// signal handler sets it: the program may be far from its next key read.
volatile std::sig_atomic_t interrupt = 0;

// The run-time error that ended the last run, for the page to say in words.
std::optional<letter::RunError> last_error;
std::string last_words;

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
  last_error.reset();
  DriveAt drive = OpenDriveAt(path);
  if (!drive.drive) return drive.error;
  return RunOn(*drive.drive);
}

// A run on the reader's own disk, read from the browser's files: `image`
// names the one image the reader gave, or is empty for their files.
EMSCRIPTEN_KEEPALIVE int letter_run_reader(const char* image) {
  last_error.reset();
  std::unique_ptr<letter::Drive> drive = *image != '\0' ? letter::OpenReaderImage(image) : letter::OpenReaderFiles();
  return RunOn(*drive);
}

// What ended the last run with a run-time error, in words, drive A named as
// `drive_words` ("your files"); empty when no run-time error ended it. Valid
// until the next call.
EMSCRIPTEN_KEEPALIVE const char* letter_ending(const char* drive_words) {
  using namespace letter;
  last_words = last_error ? ExplainRunError(*last_error, DriveName{drive_words, {}, false}) : std::string();
  return last_words.c_str();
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
  last_error = ending.error;
  return ending.exit_code;
}

}  // namespace

// The page starts the first run itself, once the module is ready.
int main() { return 0; }
