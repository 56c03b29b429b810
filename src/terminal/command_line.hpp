// The host's command line: which drive A to read, or --help and --version.
//
// The letter itself reads no command line; this is how the terminal program
// is told where its files are. A bad command line ends with the host's own
// exit codes (terminal/host_output.hpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace letter {

struct CommandLine {
  enum class Action {
    kRun,      // read the letter from `drive`
    kHelp,     // `text` to standard output, exit 0
    kVersion,  // the same
    kFail,     // `text` to standard error, exit `exit_code`
  };
  Action action = Action::kRun;
  // kRun: drive A's path as given; none when drive A is left to the default.
  std::optional<std::string> drive;
  std::string text;
  int exit_code = 0;
};

// The command line without the program's name. `sample_disk` is where the
// sample disk is, for the help to name; empty when there is none.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& sample_disk = {});

// The usage error for a drive named that cannot be drive A, `reason` saying
// why in the host's words.
CommandLine CannotUse(const std::string& drive, const std::string& reason);

// Drive A's path as the host's messages name it: `path` taken from `folder`
// when it is relative; an empty path stays empty. Nothing is resolved,
// so the path still names what the reader named, links and all.
std::string AbsolutePath(const std::string& folder, const std::string& path);

// Writes the help, the version or the error where each belongs and returns
// the exit code; a help or version that cannot be written is an output error
// (74), as everywhere in the program.
int AnswerCommandLine(const CommandLine& command);

}  // namespace letter
