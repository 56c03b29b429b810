// The letter in a terminal, or headless when its input or output is not one.
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "console/console.hpp"
#include "console/dos_words.hpp"
#include "console/drive_at.hpp"
#include "console/outside_text.hpp"
#include "reader/catalogue.hpp"
#include "reader/program.hpp"
#include "terminal/command_line.hpp"
#include "terminal/headless.hpp"
#include "terminal/host_output.hpp"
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

// What ended the letter, for standard error: which file from where, and
// the command that lists every file the letter looks for. At most `width`
// columns where it can.
class HostLine {
 public:
  HostLine(const Drive& drive, std::string checker) : drive_(drive), checker_(std::move(checker)) {}

  std::string operator()(const RunError& error, size_t width = std::string::npos) const {
    constexpr std::string_view kWho = "letter: ";
    const size_t rest = width == std::string::npos ? width : width > kWho.size() ? width - kWho.size() : 0;
    return std::string(kWho) + ExplainRunError(error, drive_.Name(), checker_, rest);
  }

 private:
  const Drive& drive_;
  std::string checker_;
};

// Standard error is the terminal the letter was shown on, so a line there
// lands among the letter's rows.
bool StandardErrorIsTheTerminal() {
  struct stat error, output;
  return isatty(STDERR_FILENO) && fstat(STDERR_FILENO, &error) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
         error.st_rdev == output.st_rdev;
}

Ending RunHeadless(Drive& drive, const HostLine& host_line) {
  Headless headless(STDIN_FILENO, STDOUT_FILENO, true);
  Console console(headless, headless);
  console.WatchInterrupts(&signals::stop);
  Ending ending = RunProgram(console, drive);
  std::string problem;
  if (!headless.Finish(console.screen(), &problem)) {
    SayOnStandardError("letter: " + problem);
    if (ending.exit_code == 0 && ending.signal == 0) ending.exit_code = kExitOutputFailed;
  }
  if (ending.error) SayOnStandardError(host_line(*ending.error));
  return ending;
}

Ending RunInTerminal(Drive& drive, const HostLine& host_line) {
  std::string problem;
  std::unique_ptr<Terminal> terminal = Terminal::Open(STDIN_FILENO, STDOUT_FILENO, LocaleIsUtf8(), &problem);
  if (!terminal) {
    SayOnStandardError("letter: " + problem);
    return {kExitTerminalUnusable, 0, std::nullopt};
  }
  Console console(*terminal, *terminal);
  console.WatchInterrupts(&signals::stop);
  drive.WakeReadsWith(signals::WakeReads);
  Ending ending = RunProgram(console, drive);
  drive.WakeReadsWith({});
  terminal->Finish(console.screen(), ending.error ? ending.error->Report() : std::string());
  // On the terminal the line must not move the letter's screen more than a
  // shell's prompt would; elsewhere it is said whole.
  std::string said;
  if (ending.error) {
    said = StandardErrorIsTheTerminal() ? host_line(*ending.error, terminal->PlaceHostLine())
                                        : host_line(*ending.error);
  }
  terminal.reset();  // the terminal's own modes back before anything more is said
  if (!said.empty()) SayOnStandardError(said);
  return ending;
}

}  // namespace
}  // namespace letter

int main(int argc, char** argv) {
  using namespace letter;
  HoldStandardDescriptors();
  // Settled before anything touches the terminal: a wrong call draws nothing.
  const std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine command = ParseCommandLine(args);
  // Only the help names the sample disk, and finding it costs every start a
  // look at the program's own file.
  if (command.action == CommandLine::Action::kHelp) command = ParseCommandLine(args, SampleDisk());
  if (command.action != CommandLine::Action::kRun) return AnswerCommandLine(command);

  // A folder, or a diskette: an image of one, or the floppy drive itself.
  const std::string working_folder = WorkingFolder();
  std::string path;
  std::string checker = "letter-check";
  if (command.drive) {
    path = AbsolutePath(working_folder, *command.drive);
    checker += " " + ShellWord(*command.drive);
  } else {
    // letter-check, run where the letter was, chooses the same drive A.
    path = DefaultDriveA(working_folder);
  }
  DriveAt drive = OpenDriveAt(path);
  if (!drive.drive) return AnswerCommandLine(CannotUse(command.drive.value_or(path), drive.reason));

  const bool interactive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  // A headless run writes UTF-8 whatever the locale says and reads the
  // locale only for the words of a failure, when there is one to tell.
  if (interactive) UseHostLocale();
  signals::Install(interactive);
  const HostLine host_line(*drive.drive, checker);
  End(interactive ? RunInTerminal(*drive.drive, host_line) : RunHeadless(*drive.drive, host_line));
}
