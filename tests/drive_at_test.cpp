#include "console/drive_at.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/host_drive.hpp"
#include "support/as_non_root.hpp"
#include "support/test_folder.hpp"

namespace letter {
namespace {

namespace fs = std::filesystem;

class HostPaths : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return (folder_ / name).string(); }

  testing::TestFolder scratch_{"paths"};
  const fs::path& folder_ = scratch_.path();
};

// A block device of this machine, if one can be seen; empty otherwise.
std::string SomeBlockDevice() {
  for (const char* path : {"/dev/loop0", "/dev/sda", "/dev/vda", "/dev/nvme0n1", "/dev/fd0"}) {
    struct stat status;
    if (stat(path, &status) == 0 && S_ISBLK(status.st_mode)) return path;
  }
  return {};
}

TEST_F(HostPaths, EachKindBecomesWhatTheTableSays) {
  fs::create_directory(folder_ / "disk");
  std::ofstream(folder_ / "letter.img") << "any bytes at all";
  std::ofstream(folder_ / "empty.txt");
  fs::create_directory_symlink(folder_ / "disk", folder_ / "link-to-disk");
  fs::create_symlink(folder_ / "gone", folder_ / "dangling");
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
  fs::create_directory(folder_ / "locked");
  fs::permissions(folder_ / "locked", fs::perms(0311));
  fs::create_directory(folder_ / "closed");
  fs::permissions(folder_ / "closed", fs::perms::none);

  const std::string neither = "it is neither a folder nor a floppy image or drive";
  const struct {
    std::string path;
    std::string becomes;  // "folder", "diskette", or the reason it is refused
    int error = 0;
  } cases[] = {
      {At("disk"), "folder"},
      {At("link-to-disk"), "folder"},
      {At("locked"), "folder"},
      {At("closed"), "folder"},
      {At("letter.img"), "diskette"},
      {At("empty.txt"), "diskette"},
      {SomeBlockDevice(), "diskette"},
      // A character device holds no diskette, and a read of one could
      // block the letter or take the reader's keys.
      {"/dev/null", neither, kAccessDenied},
      {"/dev/zero", neither, kAccessDenied},
      {At("fifo"), neither, kAccessDenied},
      {At("sock"), neither, kAccessDenied},
      {At("nowhere"), std::strerror(ENOENT), kDriveNotReady},
      {At("dangling"), std::strerror(ENOENT), kDriveNotReady},
      {At("letter.img/disk"), std::strerror(ENOTDIR), kDriveNotReady},
      {"", std::strerror(ENOENT), kDriveNotReady},
  };
  for (const auto& c : cases) {
    if (c.path.empty() && c.becomes == "diskette") continue;  // no block device to be seen here
    SCOPED_TRACE(c.path);
    const DriveAt at = OpenDriveAt(c.path);
    const std::string& becomes = c.becomes;
    if (becomes == "folder" || becomes == "diskette") {
      ASSERT_NE(at.drive, nullptr) << at.reason;
      EXPECT_EQ(dynamic_cast<HostDrive*>(at.drive.get()) != nullptr, becomes == "folder");
      EXPECT_EQ(at.drive->Name().path, c.path);
      EXPECT_EQ(at.drive->Name().folder, becomes == "folder");
    } else {
      EXPECT_EQ(at.drive, nullptr);
      EXPECT_EQ(at.error, c.error);
      EXPECT_EQ(at.reason, becomes);
    }
  }
  // Without search permission on the folder above, the path cannot be looked
  // at; root can look anywhere.
  if (geteuid() != 0) {
    EXPECT_EQ(OpenDriveAt(At("closed/disk")).reason, std::strerror(EACCES));
  }
}

TEST_F(HostPaths, TheDefaultIsAFolderThatHoldsAnyOfTheNames) {
  const std::vector<std::string_view> names = {"newspapr.dat", "AC.dat", "pool.dat"};
  const DefaultDrive empty = ChooseDefaultDrive(folder_.string(), names);
  if (SampleDisk().empty()) {
    EXPECT_EQ(empty.reason, DefaultReason::kStartedIn);
    EXPECT_EQ(empty.path, folder_.string());
  } else {
    EXPECT_EQ(empty.reason, DefaultReason::kSampleDisk);
    EXPECT_EQ(empty.path, SampleDisk());
  }
  // Any spelling the letter would open counts, one that only a listing finds
  // too; other files do not.
  for (const char* name : {"NEWSPAPR.DAT", "ac.dat", "Pool.Dat"}) {
    SCOPED_TRACE(name);
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    std::ofstream(folder_ / "notes.txt");
    std::ofstream(folder_ / name);
    const DefaultDrive chosen = ChooseDefaultDrive(folder_.string(), names);
    EXPECT_EQ(chosen.reason, DefaultReason::kHoldsFiles);
    EXPECT_EQ(chosen.path, folder_.string());
  }
  // A folder that may be entered but not listed holds a name that opens by a
  // spelling the letter tries; one that only a listing would find is unknown.
  const struct {
    const char* name;
    fs::perms mode;
    int held;
  } cases[] = {
      {"notes.txt", fs::perms(0755), 0},
      {"NEWSPAPR.DAT", fs::perms(0311), 1},
      {"Pool.Dat", fs::perms(0311), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    std::ofstream(folder_ / c.name);
    fs::permissions(folder_, c.mode);
    const auto held = testing::AsNonRoot(folder_, [&] { return std::vector<int>{HostDrive(".").HoldsAnyOf(names)}; });
    fs::permissions(folder_, fs::perms::owner_all);
    if (held) {
      EXPECT_EQ(*held, std::vector<int>{c.held});
    }
  }
}

}  // namespace
}  // namespace letter
