/*
 * Checks the reading of the command line without starting the program: argument lists go in as
 * vectors of strings, and the CommandLine that comes back is compared field by field.
 * ParseCommandLine chooses between a run, help, version and a usage error, CannotUse builds the
 * failure for a drive that cannot be used, and AbsolutePath joins a folder and a path as text.
 * Failure messages are compared whole, so a new wording in the program needs the same change here.
 */
#include "terminal/command_line.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace letter {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, AnswersEveryCall) {
  const std::string try_help = "; try 'letter --help'\n";
  // In the table's last row the raw byte 9B and the UTF-8 pair C2 9D each come out as one escape,
  // \x9B and \x9D: the pair is shown as the character it encodes. The literal is split before 31m
  // because a hex escape takes in all hex digits that follow, and 9b31 would be read as one
  // number.
  const struct {
    std::vector<std::string> args;
    Action action;
    int exit_code;
    std::string drive;  // kRun: the drive, "-" for none; kFail: the whole message
  } cases[] = {
      {{}, Action::kRun, 0, "-"},
      {{"disk"}, Action::kRun, 0, "disk"},
      {{"/dev/fd0"}, Action::kRun, 0, "/dev/fd0"},
      {{"--", "-odd"}, Action::kRun, 0, "-odd"},
      {{"--", "disk"}, Action::kRun, 0, "disk"},
      {{"disk", "--"}, Action::kRun, 0, "disk"},
      {{""}, Action::kRun, 0, ""},  // a name all the same, which names nothing
      {{"-"}, Action::kRun, 0, "-"},
      // The first of --help and --version wins, as it comes.
      {{"--help"}, Action::kHelp, 0, ""},
      {{"-h"}, Action::kHelp, 0, ""},
      {{"--version"}, Action::kVersion, 0, ""},
      {{"disk", "--help"}, Action::kHelp, 0, ""},
      {{"--version", "--help"}, Action::kVersion, 0, ""},
      {{"--help", "--bogus", "a", "b"}, Action::kHelp, 0, ""},
      // Usage errors.
      {{"--bogus", "--help"}, Action::kFail, 64, "letter: unknown option '--bogus'" + try_help},
      {{"-hv"}, Action::kFail, 64, "letter: unknown option '-hv'" + try_help},
      {{"--help=yes"}, Action::kFail, 64, "letter: unknown option '--help=yes'" + try_help},
      {{"--vers"}, Action::kFail, 64, "letter: unknown option '--vers'" + try_help},
      {{"-odd"}, Action::kFail, 64, "letter: unknown option '-odd'" + try_help},
      {{"disk", "disk"}, Action::kFail, 64, "letter: one drive A at most, but 'disk' follows 'disk'" + try_help},
      {{"a", "b", "c"}, Action::kFail, 64, "letter: one drive A at most, but 'b' follows 'a'" + try_help},
      {{"--", "disk", "--help"}, Action::kFail, 64,
       "letter: one drive A at most, but '--help' follows 'disk'" + try_help},
      // What would break the line or reach the terminal as a command: C0
      // and C1 controls, UTF-8 or not.
      {{"-\x1b]0;PWNED\x07\x9b" "31m\xc2\x9d"}, Action::kFail, 64,
       "letter: unknown option '-\\x1B]0;PWNED\\x07\\x9B31m\\x9D'" + try_help},
  };
  for (const auto& c : cases) {
    // The brackets tell a call without arguments, "letter", from one with an empty argument,
    // "letter []".
    std::string call;
    for (const std::string& arg : c.args) call += " [" + arg + "]";
    SCOPED_TRACE("letter" + call);
    const CommandLine command = ParseCommandLine(c.args);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.exit_code, c.exit_code);
    if (c.action == Action::kRun) {
      EXPECT_EQ(command.drive.value_or("-"), c.drive);
    } else if (c.action == Action::kFail) {
      EXPECT_EQ(command.text, c.drive);
    }
  }
}

TEST(CommandLine, ADriveThatCannotBeIsOneQuotedLine) {
  const CommandLine command = CannotUse("two\nlines\x1b[2J", "No such file or directory");
  EXPECT_EQ(command.action, Action::kFail);
  EXPECT_EQ(command.exit_code, 66);
  // Each control byte becomes an escape and the printable [2J stays, so the only line feed left is
  // the one that ends the message.
  EXPECT_EQ(command.text, "letter: cannot use 'two\\x0Alines\\x1B[2J' as drive A: No such file or directory\n");
}

TEST(CommandLine, HelpAndVersionSayWhatTheyShould) {
  for (const std::string sample : {"/usr/share/games/letter/disk", ""}) {
    const CommandLine help = ParseCommandLine({"--help"}, sample);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(help.text.rfind("Usage: letter [DRIVE]\n", 0), 0u) << help.text;
    for (const char* mentioned : {"-h, --help", "--version", "folder", "floppy image", "/dev/fd0", "99", "Ctrl-C",
                                  "letter(6)", "letter-check", "started in"}) {
      EXPECT_NE(help.text.find(mentioned), std::string::npos) << mentioned;
    }
    // Which disk is read without DRIVE, where there is one to read.
    EXPECT_EQ(help.text.find("sample disk") != std::string::npos, !sample.empty()) << help.text;
    if (!sample.empty()) {
      EXPECT_NE(help.text.find("\n  " + sample + "\n"), std::string::npos) << help.text;
    }
    // Goes from one line feed to the next, with end - start as the line's length in bytes without
    // it. A line of 79 passes and one of 80 fails.
    for (size_t start = 0, end; (end = help.text.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, 79u) << help.text.substr(start, end - start);
    }
  }
  const CommandLine version = ParseCommandLine({"--version"});
  // LETTER_VERSION has to be a string literal, since it is joined to its neighbours at compile
  // time.
  EXPECT_EQ(version.text, "letter " LETTER_VERSION "\n");
}

TEST(CommandLine, DriveAIsNamedByItsWholePath) {
  const struct {
    std::string folder, path, whole;
  } cases[] = {
      {"/home/ann", "", ""},  // names nothing, and must not become the folder
      {"/home/ann", ".", "/home/ann"},
      {"/home/ann", "./", "/home/ann"},
      {"/home/ann", "disk", "/home/ann/disk"},
      {"/home/ann", "./disk/", "/home/ann/disk/"},
      {"/home/ann", ".//./disk", "/home/ann/disk"},
      {"/home/ann", "../bob/disk", "/home/ann/../bob/disk"},  // never resolved: a link stays a link
      {"/home/ann", ".disk", "/home/ann/.disk"},
      {"/home/ann", "/media/floppy", "/media/floppy"},
      {"/", "disk", "/disk"},
      {".", "disk", "./disk"},  // where the folder started in is not known
  };
  // The "." steps at the front go together with their slashes, so .//./disk becomes disk, while
  // .disk, ../ and the slash ending disk/ stay as given. The folder / gets no second slash.
  for (const auto& c : cases) EXPECT_EQ(AbsolutePath(c.folder, c.path), c.whole) << c.folder << " + " << c.path;
}

}  // namespace
}  // namespace letter
