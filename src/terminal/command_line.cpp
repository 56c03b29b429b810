/*
 * Turns the program's arguments into one CommandLine value and, where that value ends the program
 * early, writes its text and gives the exit code. Parsing prints nothing: errors, help and version
 * are all returned as an action with a text, and AnswerCommandLine does the writing. AbsolutePath
 * stands apart and works on the path's text alone, without asking the file system.
 */
#include "terminal/command_line.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "console/outside_text.hpp"
#include "terminal/host_output.hpp"

#ifndef LETTER_VERSION
#error "LETTER_VERSION comes from the build's project version"
#endif

namespace letter {
namespace {

// The help names the sample disk where it is on this system.
std::string Help(const std::string& sample_disk) {
  return "Usage: letter [DRIVE]\n"
         "A personal letter that once came on a floppy disk, read in this terminal.\n"
         "\n"
         "Drive A, where the letter's files are, is DRIVE: a folder, a floppy image\n"
         "(.img, .ima, .vfd) or a floppy drive such as /dev/fd0. Without DRIVE it is\n"
         "the folder the letter is started in if that holds any of the letter's\n"
         "files, " +
         (sample_disk.empty() ? std::string("and that folder all the same when it holds none.\n")
                              : "else the sample disk the letter came with:\n  " + OutsideText(sample_disk) + "\n") +
         "Name a folder, an image or a drive to read another disk; letter-check(6)\n"
         "lists what the letter would miss on it.\n"
         "\n"
         "  -h, --help     show this text and exit\n"
         "      --version  show the version and exit\n"
         "\n"
         "At a menu, type a number and Enter; 99 at the main menu ends the letter and\n"
         "Ctrl-C leaves it at any time. When standard input or output is not a\n"
         "terminal, keys are read from standard input and the last screen is written\n"
         "to standard output. The manual page letter(6) tells more.\n";
}

// Begins with a semicolon because it continues an error message; Fail adds the newline after it.
constexpr const char kTryHelp[] = "; try 'letter --help'";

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

// The first option that decides ends the parse: "--help --bad" shows the help, "--bad --help"
// fails. Drives are counted only after the loop, so "a b --help" still shows the help.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& sample_disk) {
  std::vector<std::string> drives;
  bool options = true;
  for (const std::string& arg : args) {
    // Only the first "--" is dropped; after it everything is a drive, so "-- -x" names "-x".
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "--help" || arg == "-h")) {
      return Answer(CommandLine::Action::kHelp, Help(sample_disk));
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
  // An empty argument still sets the drive, to an empty path, which differs from no drive at all.
  if (!drives.empty()) command.drive = drives[0];
  return command;
}

CommandLine CannotUse(const std::string& drive, const std::string& reason) {
  return Fail(kExitNoDrive, "cannot use " + Quoted(drive) + " as drive A: " + reason);
}

std::string AbsolutePath(const std::string& folder, const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  // Each leading "./" goes with the slashes after it: ".//./a" becomes "./a", then "a". For "./"
  // alone the search finds nothing and the erase empties the string. A leading "../" does not
  // match and stays.
  std::string rest = path;
  while (rest.rfind("./", 0) == 0) rest.erase(0, rest.find_first_not_of('/', 1));
  if (rest.empty() || rest == ".") return folder;
  // No second slash after a folder that ends in one: "/" and "a" give "/a".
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
  // Taken at once, since building the message and writing it can change errno.
  const int error = errno;
  WriteAll(STDERR_FILENO, "letter: cannot write to standard output: " + HostWords(error) + "\n");
  return kExitOutputFailed;
}

}  // namespace letter
