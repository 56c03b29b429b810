#include "terminal/command_line.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "terminal/host_output.hpp"

#ifndef LETTER_VERSION
#error "LETTER_VERSION comes from the build's project version"
#endif

namespace letter {
namespace {

constexpr const char kHelp[] =
    "Usage: letter [DRIVE]\n"
    "A personal letter that once came on a floppy disk, read in this terminal.\n"
    "\n"
    "Drive A, where the letter's files are, is DRIVE: a folder, a floppy image\n"
    "(.img, .ima, .vfd) or a floppy drive such as /dev/fd0. Without DRIVE it is\n"
    "the folder the letter is started in.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "At a menu, type a number and Enter; 99 at the main menu ends the letter and\n"
    "Ctrl-C leaves it at any time. When standard input or output is not a\n"
    "terminal, keys are read from standard input and the last screen is written\n"
    "to standard output. The manual page letter(6) tells more.\n";

constexpr const char kTryHelp[] = "; try 'letter --help'";

// The path as it can stand in one line of a message: a control byte in a
// file name must neither end the line nor reach the terminal as a command.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      quoted += escape;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "'";
}

CommandLine Fail(int exit_code, std::string message) {
  CommandLine command;
  command.action = CommandLine::Action::kFail;
  command.exit_code = exit_code;
  command.text = "letter: " + message + "\n";
  return command;
}

CommandLine Answer(CommandLine::Action action, std::string text) {
  CommandLine command;
  command.action = action;
  command.text = std::move(text);
  return command;
}

}  // namespace

PathLook LookAtPath(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return {PathKind::kMissing, errno};
  if (S_ISDIR(status.st_mode)) return {PathKind::kFolder, 0};
  if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode) || S_ISCHR(status.st_mode)) return {PathKind::kImage, 0};
  return {PathKind::kOther, 0};
}

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             const std::function<PathLook(const std::string&)>& look) {
  std::vector<std::string> drives;
  bool options = true;
  for (const std::string& arg : args) {
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--help") {
      return Answer(CommandLine::Action::kHelp, kHelp);
    } else if (options && arg == "--version") {
      return Answer(CommandLine::Action::kVersion, "letter " LETTER_VERSION "\n");
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is left to be a name, as it is for most programs.
      return Fail(kExitUsage, "unknown option " + Quoted(arg) + kTryHelp);
    } else {
      drives.push_back(arg);
    }
  }
  if (drives.size() > 1) {
    return Fail(kExitUsage, "one drive A at most, but " + Quoted(drives[1]) + " follows " + Quoted(drives[0]) +
                                kTryHelp);
  }

  CommandLine command;
  if (drives.empty()) return command;
  const std::string& drive = drives[0];
  const PathLook seen = look(drive);
  switch (seen.kind) {
    case PathKind::kMissing:
      return Fail(kExitNoDrive, "cannot use " + Quoted(drive) + " as drive A: " + std::strerror(seen.error));
    case PathKind::kOther:
      return Fail(kExitNoDrive,
                  "cannot use " + Quoted(drive) + " as drive A: it is neither a folder nor a floppy image or drive");
    case PathKind::kFolder:
    case PathKind::kImage:
      break;
  }
  command.drive = drive;
  command.drive_kind = seen.kind;
  return command;
}

std::string AbsolutePath(const std::string& folder, const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string rest = path;
  while (rest.rfind("./", 0) == 0) rest.erase(0, rest.find_first_not_of('/', 1));
  if (rest.empty() || rest == ".") return folder;
  return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + rest;
}

int AnswerCommandLine(const CommandLine& command) {
  switch (command.action) {
    case CommandLine::Action::kRun:
      return 0;
    case CommandLine::Action::kFail:
      WriteAll(STDERR_FILENO, command.text);
      return command.exit_code;
    case CommandLine::Action::kHelp:
    case CommandLine::Action::kVersion:
      break;
  }
  if (WriteAll(STDOUT_FILENO, command.text)) return 0;
  const int error = errno;
  WriteAll(STDERR_FILENO, std::string("letter: cannot write to standard output: ") + std::strerror(error) + "\n");
  return kExitOutputFailed;
}

}  // namespace letter
