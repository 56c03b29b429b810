#include "terminal/command_line.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/test_folder.hpp"

namespace letter {
namespace {

using Action = CommandLine::Action;

// A host of a few paths, so that every answer can be checked without a disk.
PathLook FakeHost(const std::string& path) {
  static const std::map<std::string, PathLook> paths = {
      {"disk", {PathKind::kFolder, 0}},
      {"-odd", {PathKind::kFolder, 0}},
      {"letter.img", {PathKind::kImage, 0}},
      {"/dev/fd0", {PathKind::kImage, 0}},
      {"fifo", {PathKind::kOther, 0}},
      {"locked/disk", {PathKind::kMissing, EACCES}},
  };
  auto found = paths.find(path);
  return found != paths.end() ? found->second : PathLook{PathKind::kMissing, ENOENT};
}

TEST(CommandLine, AnswersEveryCall) {
  const std::string try_help = "; try 'letter --help'\n";
  const struct {
    std::vector<std::string> args;
    Action action;
    int exit_code;
    std::string drive;  // kRun: the drive; kFail: the whole message
    PathKind kind = PathKind::kFolder;
  } cases[] = {
      {{}, Action::kRun, 0, ""},
      {{"disk"}, Action::kRun, 0, "disk"},
      {{"letter.img"}, Action::kRun, 0, "letter.img", PathKind::kImage},
      {{"/dev/fd0"}, Action::kRun, 0, "/dev/fd0", PathKind::kImage},
      {{"--", "-odd"}, Action::kRun, 0, "-odd"},
      {{"--", "disk"}, Action::kRun, 0, "disk"},
      {{"disk", "--"}, Action::kRun, 0, "disk"},
      // The first of --help and --version wins, as it comes.
      {{"--help"}, Action::kHelp, 0, ""},
      {{"--version"}, Action::kVersion, 0, ""},
      {{"disk", "--help"}, Action::kHelp, 0, ""},
      {{"--version", "--help"}, Action::kVersion, 0, ""},
      {{"--help", "--bogus", "a", "b"}, Action::kHelp, 0, ""},
      // Usage errors.
      {{"--bogus", "--help"}, Action::kFail, 64, "letter: unknown option '--bogus'" + try_help},
      {{"-h"}, Action::kFail, 64, "letter: unknown option '-h'" + try_help},
      {{"--help=yes"}, Action::kFail, 64, "letter: unknown option '--help=yes'" + try_help},
      {{"--vers"}, Action::kFail, 64, "letter: unknown option '--vers'" + try_help},
      {{"-odd"}, Action::kFail, 64, "letter: unknown option '-odd'" + try_help},
      {{"disk", "disk"}, Action::kFail, 64, "letter: one drive A at most, but 'disk' follows 'disk'" + try_help},
      {{"a", "b", "c"}, Action::kFail, 64, "letter: one drive A at most, but 'b' follows 'a'" + try_help},
      {{"--", "disk", "--help"}, Action::kFail, 64,
       "letter: one drive A at most, but '--help' follows 'disk'" + try_help},
      // No such drive: the usage is checked before any path.
      {{"nowhere", "disk"}, Action::kFail, 64, "letter: one drive A at most, but 'disk' follows 'nowhere'" + try_help},
      {{"nowhere"}, Action::kFail, 66, "letter: cannot use 'nowhere' as drive A: No such file or directory\n"},
      {{""}, Action::kFail, 66, "letter: cannot use '' as drive A: No such file or directory\n"},
      {{"-"}, Action::kFail, 66, "letter: cannot use '-' as drive A: No such file or directory\n"},
      {{"--", "--help"}, Action::kFail, 66, "letter: cannot use '--help' as drive A: No such file or directory\n"},
      {{"locked/disk"}, Action::kFail, 66, "letter: cannot use 'locked/disk' as drive A: Permission denied\n"},
      {{"fifo"}, Action::kFail, 66,
       "letter: cannot use 'fifo' as drive A: it is neither a folder nor a floppy image or drive\n"},
      // A name that would break the line or reach the terminal as a command.
      {{"two\nlines\x1b[2J"}, Action::kFail, 66,
       "letter: cannot use 'two\\x0Alines\\x1B[2J' as drive A: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    std::string call;
    for (const std::string& arg : c.args) call += " [" + arg + "]";
    SCOPED_TRACE("letter" + call);
    const CommandLine command = ParseCommandLine(c.args, FakeHost);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.exit_code, c.exit_code);
    if (c.action == Action::kRun) {
      EXPECT_EQ(command.drive, c.drive);
      EXPECT_EQ(command.drive_kind, c.kind);
    } else if (c.action == Action::kFail) {
      EXPECT_EQ(command.text, c.drive);
    }
  }
}

TEST(CommandLine, HelpAndVersionSayWhatTheyShould) {
  const CommandLine help = ParseCommandLine({"--help"}, FakeHost);
  EXPECT_EQ(help.text.rfind("Usage: letter [DRIVE]\n", 0), 0u) << help.text;
  for (const char* mentioned : {"--help", "--version", "folder", "floppy image", "/dev/fd0", "99", "Ctrl-C",
                                "letter(6)"}) {
    EXPECT_NE(help.text.find(mentioned), std::string::npos) << mentioned;
  }
  for (size_t start = 0, end; (end = help.text.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << help.text.substr(start, end - start);
  }
  const CommandLine version = ParseCommandLine({"--version"}, FakeHost);
  EXPECT_EQ(version.text, "letter " LETTER_VERSION "\n");
}

TEST(CommandLine, DriveAIsNamedByItsWholePath) {
  const struct {
    std::string folder, path, whole;
  } cases[] = {
      {"/home/ann", "", "/home/ann"},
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
  for (const auto& c : cases) EXPECT_EQ(AbsolutePath(c.folder, c.path), c.whole) << c.folder << " + " << c.path;
}

// What the host's own paths look like; nothing in them is opened or listed.
class HostPaths : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return (folder_ / name).string(); }

  testing::TestFolder scratch_{"paths"};
  const std::filesystem::path& folder_ = scratch_.path();
};

TEST_F(HostPaths, AreToldApartByWhatTheyAre) {
  std::filesystem::create_directory(folder_ / "disk");
  std::ofstream(folder_ / "letter.img") << "any bytes at all";
  std::ofstream(folder_ / "empty.txt");
  std::filesystem::create_directory_symlink(folder_ / "disk", folder_ / "link-to-disk");
  std::filesystem::create_symlink(folder_ / "gone", folder_ / "dangling");
  ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
  // Bound through a descriptor of the folder, since a socket's path must be
  // short and the folder's need not be (a long TMPDIR).
  const int folder_fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder_fd, 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sock_path = "/proc/self/fd/" + std::to_string(folder_fd) + "/sock";
  ASSERT_LT(sock_path.size(), sizeof address.sun_path);
  sock_path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(sock);
  close(folder_fd);
  // A folder that can be entered but not listed, and one that can be neither:
  // both are still a drive A, which fails, if at all, when a file is opened.
  std::filesystem::create_directory(folder_ / "locked");
  std::filesystem::permissions(folder_ / "locked", std::filesystem::perms(0311));
  std::filesystem::create_directory(folder_ / "closed");
  std::filesystem::permissions(folder_ / "closed", std::filesystem::perms::none);

  const struct {
    std::string path;
    PathKind kind;
    int error = 0;
  } cases[] = {
      {At("disk"), PathKind::kFolder},
      {At("link-to-disk"), PathKind::kFolder},
      {At("locked"), PathKind::kFolder},
      {At("closed"), PathKind::kFolder},
      {At("letter.img"), PathKind::kImage},
      {At("empty.txt"), PathKind::kImage},
      {"/dev/null", PathKind::kImage},
      {At("fifo"), PathKind::kOther},
      {At("sock"), PathKind::kOther},
      {At("nowhere"), PathKind::kMissing, ENOENT},
      {At("dangling"), PathKind::kMissing, ENOENT},
      {At("letter.img/disk"), PathKind::kMissing, ENOTDIR},
      {"", PathKind::kMissing, ENOENT},
  };
  for (const auto& c : cases) {
    const PathLook look = LookAtPath(c.path);
    EXPECT_EQ(look.kind, c.kind) << c.path;
    EXPECT_EQ(look.error, c.error) << c.path;
  }
  // Without search permission on the folder above, the path cannot be looked
  // at; root can look anywhere.
  if (geteuid() != 0) {
    EXPECT_EQ(LookAtPath(At("closed/disk")).error, EACCES);
  }
}

TEST_F(HostPaths, AFolderGivenIsTheDrive) {
  std::filesystem::create_directory(folder_ / "disk");
  const CommandLine command = ParseCommandLine({At("disk")});
  EXPECT_EQ(command.action, Action::kRun);
  EXPECT_EQ(command.drive, At("disk"));
  EXPECT_EQ(command.drive_kind, PathKind::kFolder);
}

}  // namespace
}  // namespace letter
