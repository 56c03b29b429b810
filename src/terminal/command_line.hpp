// The host's command line: which drive A to read, or --help and --version.
//
// The letter itself reads no command line; this is how the terminal program
// is told where its files are. A bad command line ends with the host's own
// exit codes (terminal/host_output.hpp).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace letter {

// What a path names, as far as drive A cares.
enum class PathKind {
  kMissing,  // stat failed; `error` says why
  kFolder,
  kImage,    // a regular file, or a block or character device: the raw sectors of a diskette
  kOther,    // a FIFO or a socket: nothing a drive can be read from
};

struct PathLook {
  PathKind kind = PathKind::kMissing;
  int error = 0;  // errno, for kMissing
};

// What the path is on this host, by stat: nothing is opened or listed, so a
// drive that cannot be read yet still starts the letter, and fails, if at
// all, at its first open as a PC's drive would.
PathLook LookAtPath(const std::string& path);

struct CommandLine {
  enum class Action {
    kRun,      // read the letter from `drive`
    kHelp,     // `text` to standard output, exit 0
    kVersion,  // the same
    kFail,     // `text` to standard error, exit `exit_code`
  };
  Action action = Action::kRun;
  // kRun: drive A's path as given; empty for the folder the program starts in.
  std::string drive;
  PathKind drive_kind = PathKind::kFolder;
  std::string text;
  int exit_code = 0;
};

// The command line without the program's name. `look` tells what a path is;
// tests give their own.
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             const std::function<PathLook(const std::string&)>& look = LookAtPath);

// Drive A's path as the host's messages name it: `path` taken from `folder`
// when it is relative, `folder` itself when it is empty. Nothing is resolved,
// so the path still names what the reader named, links and all.
std::string AbsolutePath(const std::string& folder, const std::string& path);

// Writes the help, the version or the error where each belongs and returns
// the exit code; a help or version that cannot be written is an output error
// (74), as everywhere in the program.
int AnswerCommandLine(const CommandLine& command);

}  // namespace letter
