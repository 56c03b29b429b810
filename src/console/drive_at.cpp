#include "console/drive_at.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/fat_drive.hpp"
#include "console/host_drive.hpp"

namespace letter {
namespace {

// What each kind of path becomes; every front end goes by this one table.
struct KindRule {
  PathKind kind;
  std::unique_ptr<Drive> (*open)(const std::string& path);  // null: refused
  const char* refusal;
};

std::unique_ptr<Drive> Folder(const std::string& path) { return std::make_unique<HostDrive>(path); }
std::unique_ptr<Drive> Diskette(const std::string& path) { return OpenImageDrive(path); }

constexpr KindRule kRules[] = {
    {PathKind::kFolder, Folder, nullptr},
    {PathKind::kImage, Diskette, nullptr},
    {PathKind::kFloppyDrive, Diskette, nullptr},
    {PathKind::kNoDrive, nullptr, "it is neither a folder nor a floppy image or drive"},
};

#if defined(LETTER_BUILD_DIR)
bool SameFolder(const std::string& a, const std::string& b) {
  struct stat first, second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool IsFolder(const std::string& path) {
  struct stat status;
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}
#endif

}  // namespace

std::string RunningProgramFolder() {
  // The program's own file, by the link the system keeps to it.
  char buffer[4096];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  const std::string program(buffer, static_cast<size_t>(length));
  const size_t slash = program.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : program.substr(0, slash);
}

PathLook LookAtPath(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return {PathKind::kMissing, errno};
  if (S_ISDIR(status.st_mode)) return {PathKind::kFolder, 0};
  if (S_ISREG(status.st_mode)) return {PathKind::kImage, 0};
  if (S_ISBLK(status.st_mode)) return {PathKind::kFloppyDrive, 0};
  return {PathKind::kNoDrive, 0};
}

DriveAt OpenDriveAt(const std::string& path) {
  const PathLook look = LookAtPath(path);
  DriveAt at;
  if (look.kind == PathKind::kMissing) {
    // A drive whose path is not there has no diskette in it.
    at.error = look.error == ENOENT || look.error == ENOTDIR ? kDriveNotReady
               : look.error == EACCES                         ? kAccessDenied
                                                              : kGeneralFailure;
    at.reason = std::strerror(look.error);
    return at;
  }
  for (const KindRule& rule : kRules) {
    if (rule.kind != look.kind) continue;
    if (rule.open != nullptr) {
      at.drive = rule.open(path);
    } else {
      at.error = kAccessDenied;
      at.reason = rule.refusal;
    }
  }
  return at;
}

DefaultDrive ChooseDefaultDrive(const std::string& working_folder, const std::vector<std::string_view>& names) {
  if (HostDrive(working_folder).HoldsAnyOf(names)) return {working_folder, DefaultReason::kHoldsFiles};
  if (std::string sample = SampleDisk(); !sample.empty()) return {sample, DefaultReason::kSampleDisk};
  return {working_folder, DefaultReason::kStartedIn};
}

std::string SampleDisk() {
#if defined(LETTER_BUILD_DIR) && defined(LETTER_SOURCE_DISK) && defined(LETTER_INSTALLED_DISK) && \
    defined(LETTER_INSTALLED_DISK_FROM_PROGRAM)
  const std::string folder = RunningProgramFolder();
  if (folder.empty()) return {};
  // Built and not installed: the disk is still where the sources are.
  if (SameFolder(folder, LETTER_BUILD_DIR)) return IsFolder(LETTER_SOURCE_DISK) ? LETTER_SOURCE_DISK : "";
  // Installed: the disk lies where the install put it beside the program, so
  // an install staged under another root reads its own; a program copied
  // elsewhere has none.
  const std::string beside = folder + "/" LETTER_INSTALLED_DISK_FROM_PROGRAM;
  if (SameFolder(beside, LETTER_INSTALLED_DISK)) return LETTER_INSTALLED_DISK;
  if (!IsFolder(beside)) return {};
  // Named without the "..", as the reader would name it.
  char* resolved = realpath(beside.c_str(), nullptr);
  if (resolved == nullptr) return beside;
  std::string named(resolved);
  std::free(resolved);
  return named;
#else
  return {};
#endif
}

}  // namespace letter
