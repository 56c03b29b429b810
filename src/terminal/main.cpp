// The letter in a terminal, or headless when its input or output is not one.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/host_drive.hpp"
#include "reader/program.hpp"
#include "terminal/command_line.hpp"
#include "terminal/signals.hpp"
#include "terminal/stream_keyboard.hpp"
#include "terminal/terminal_codes.hpp"
#include "terminal/terminal_modes.hpp"
#include "terminal/tty_display.hpp"

namespace letter {
namespace {

// Headless runs show nothing while they run; the last screen is printed.
class NoDisplay : public Display {
 public:
  void PresentBeforeWait(const Screen&, Awaiting) override {}
  void OfferProgress(const Screen&) override {}
};

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote <= 0) return;
    done += static_cast<size_t>(wrote);
  }
}

// Ends the process as `ending` says, the signal's own way included.
[[noreturn]] void End(const Ending& ending) {
  if (ending.signal != 0) {
    signal(ending.signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, ending.signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(ending.signal);
  }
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
  StreamKeyboard keyboard(STDIN_FILENO, true, StreamKeyboard::AtEnd::kBreak);
  NoDisplay display;
  Console console(keyboard, display);
  console.WatchInterrupts(&signals::stop);
  Ending ending = RunProgram(console, drive);
  WriteAll(STDOUT_FILENO, ScreenText(console.screen()));
  return ending;
}

Ending RunInTerminal(Drive& drive) {
  const bool utf8 = LocaleIsUtf8();
  TerminalModes modes(STDIN_FILENO);
  TtyDisplay display(STDOUT_FILENO, TerminalCodes::ForTerminal(STDOUT_FILENO), utf8, &modes);
  const std::string& restore = display.RestoreSequence();
  signals::OnSuspend(STDOUT_FILENO, modes.ok() ? &modes.original() : nullptr, &modes.raw(), restore.data(),
                     static_cast<int>(restore.size()));
  StreamKeyboard keyboard(STDIN_FILENO, utf8, StreamKeyboard::AtEnd::kHangUp);
  keyboard.OnWake([&display] { display.Refresh(); });
  Console console(keyboard, display);
  console.WatchInterrupts(&signals::stop);
  Ending ending = RunProgram(console, drive);
  display.Finish(console.screen());
  signals::OnSuspend(-1, nullptr, nullptr, nullptr, 0);
  modes.Restore();
  return ending;
}

}  // namespace
}  // namespace letter

int main(int argc, char** argv) {
  using namespace letter;
  // Settled before anything touches the terminal: a wrong call draws nothing.
  const CommandLine command = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (command.action != CommandLine::Action::kRun) return AnswerCommandLine(command);
  if (command.drive_kind == PathKind::kImage) {
    std::fputs("letter: floppy images are not supported yet\n", stderr);
    return kExitNoDrive;
  }
  std::setlocale(LC_ALL, "");
  signals::Install();
  HostDrive drive(command.drive.empty() ? WorkingFolder() : command.drive);
  const bool interactive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  End(interactive ? RunInTerminal(drive) : RunHeadless(drive));
}
