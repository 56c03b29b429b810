// The letter in a terminal, or headless when its input or output is not one.
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/fat_drive.hpp"
#include "console/host_drive.hpp"
#include "reader/program.hpp"
#include "terminal/command_line.hpp"
#include "terminal/headless.hpp"
#include "terminal/host_output.hpp"
#include "terminal/host_words.hpp"
#include "terminal/signals.hpp"
#include "terminal/terminal.hpp"

namespace letter {
namespace {

// A standard descriptor that is closed is taken by /dev/null, read-only, so
// that nothing the program opens for itself can become one: reads then see
// the end of the input and writes fail, as they would on the closed one.
void HoldStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int held = open("/dev/null", O_RDONLY);
      if (held >= 0 && held != fd) close(held);
    }
  }
}

// Ends the process as `ending` says, the signal's own way included.
[[noreturn]] void End(const Ending& ending) {
  if (ending.signal != 0) signals::RaiseByDefault(ending.signal);
  _exit(ending.exit_code);
}

std::string WorkingFolder() {
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) != nullptr) return buffer;
  return ".";
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

Ending RunHeadless(Drive& drive) {
  Headless headless(STDIN_FILENO, STDOUT_FILENO, true);
  Console console(headless, headless);
  console.WatchInterrupts(&signals::stop);
  Ending ending = RunProgram(console, drive);
  std::string problem;
  if (!headless.Finish(console.screen(), &problem)) {
    SayOnStandardError("letter: " + problem);
    if (ending.exit_code == 0 && ending.signal == 0) ending.exit_code = kExitOutputFailed;
  }
  return ending;
}

Ending RunInTerminal(Drive& drive) {
  std::string problem;
  std::unique_ptr<Terminal> terminal = Terminal::Open(STDIN_FILENO, STDOUT_FILENO, LocaleIsUtf8(), &problem);
  if (!terminal) {
    SayOnStandardError("letter: " + problem);
    return {kExitTerminalUnusable, 0, std::nullopt};
  }
  Console console(*terminal, *terminal);
  console.WatchInterrupts(&signals::stop);
  Ending ending = RunProgram(console, drive);
  terminal->Finish(console.screen(), ending.error ? ending.error->Report() : std::string());
  terminal.reset();  // the terminal's own modes back before anything more is said
  return ending;
}

}  // namespace
}  // namespace letter

int main(int argc, char** argv) {
  using namespace letter;
  HoldStandardDescriptors();
  // Settled before anything touches the terminal: a wrong call draws nothing.
  const CommandLine command = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (command.action != CommandLine::Action::kRun) return AnswerCommandLine(command);
  // The character set, and the words of the host's errors, are the locale's
  // to say; every other category would cost the start a file each.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  const bool interactive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  signals::Install(interactive);
  // A folder, or a diskette: an image of one, or the floppy drive itself.
  const std::string path = AbsolutePath(WorkingFolder(), command.drive);
  std::unique_ptr<Drive> drive;
  if (command.drive_kind == PathKind::kImage) {
    drive = OpenImageDrive(path);
  } else {
    drive = std::make_unique<HostDrive>(path);
  }
  Ending ending = interactive ? RunInTerminal(*drive) : RunHeadless(*drive);
  if (ending.error) SayOnStandardError(InHostTerms(*ending.error, *drive));
  End(ending);
}
