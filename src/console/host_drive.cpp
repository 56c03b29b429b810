#include "console/host_drive.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>

namespace letter {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

class HostFile : public DriveFile {
 public:
  HostFile(Descriptor fd, const Drive& drive) : fd_(std::move(fd)), drive_(drive) {}

  int Read(uint8_t* buffer, size_t size, size_t* count) override {
    ssize_t got;
    // A file whose read sleeps (a link to /proc/kmsg) is woken by a signal.
    for (;;) {
      {
        const Drive::Reading reading(drive_);
        got = read(fd_.get(), buffer, size);
      }
      if (got >= 0 || errno != EINTR) break;
      drive_.Interrupted();
    }
    if (got < 0) {
      *count = 0;
      return errno == EISDIR ? kAccessDenied : kGeneralFailure;
    }
    *count = static_cast<size_t>(got);
    return 0;
  }

 private:
  Descriptor fd_;
  const Drive& drive_;
};

int OpenError(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENXIO:
    case ENODEV:
    case EWOULDBLOCK:
      return kAccessDenied;
    default:
      return kGeneralFailure;
  }
}

int Retrying(auto call) {
  int result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// The folder, opened to look names up in. A folder that may be entered but
// not listed is opened for the lookups alone, where the system can do that.
int OpenFolder(const std::string& path) {
  int fd = Retrying([&] { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
#ifdef O_PATH
  if (fd < 0 && errno == EACCES) {
    fd = Retrying([&] { return open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  }
#endif
  return fd;
}

// Only ASCII letters change case: DOS names have no others that would.
// Whatever the locale says, so that drive A finds the same files whether or
// not the locale has been read yet.
char LowerLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = LowerLetter(c);
  return lower;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return LowerLetter(x) == LowerLetter(y); });
}

std::string Upper(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The name in the folder that matches `name` without regard to case, if any.
std::optional<std::string> FindIgnoringCase(int folder, const std::string& name) {
  int fd = Retrying([&] { return openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return std::nullopt;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return std::nullopt;
  }
  std::optional<std::string> best;
  while (dirent* entry = readdir(dir)) {
    // The first in byte order, so that two spellings of one name always
    // resolve to the same file.
    if (SameIgnoringCase(entry->d_name, name) && (!best || *best > entry->d_name)) {
      best = entry->d_name;
    }
  }
  closedir(dir);
  return best;
}

// The name `name` goes by in the open `folder`, with what it is: as written,
// then in lower case, then in upper case (files copied off a floppy usually
// are), and only then the first name of a listing that matches without
// regard to case. A folder that can be entered but not listed still finds
// each name written one of the first three ways. Returns a DOS error number.
int Resolve(int folder, std::string_view name, std::string* host_name, struct stat* status) {
  const std::string spellings[] = {std::string(name), Lower(name), Upper(name)};
  for (const std::string* spelling = spellings; spelling != std::end(spellings); ++spelling) {
    if (std::find(spellings, spelling, *spelling) != spelling) continue;  // tried already
    if (fstatat(folder, spelling->c_str(), status, 0) == 0) {
      *host_name = *spelling;
      return 0;
    }
    if (errno != ENOENT) return OpenError(errno);
  }
  std::optional<std::string> found = FindIgnoringCase(folder, std::string(name));
  if (!found) return kFileNotFound;
  *host_name = *found;
  return fstatat(folder, host_name->c_str(), status, 0) == 0 ? 0 : OpenError(errno);
}

}  // namespace

int HostDrive::Open(std::string_view name, std::unique_ptr<DriveFile>* file) {
  Descriptor folder(OpenFolder(folder_));
  if (folder.get() < 0) {
    return errno == ENOENT || errno == ENOTDIR ? kDriveNotReady : OpenError(errno);
  }
  std::string host_name;
  struct stat status;
  if (int error = Resolve(folder.get(), name, &host_name, &status); error != 0) return error;
  // Only regular files are data: a FIFO, a device or the terminal could block
  // the program or read the reader's keys.
  if (!S_ISREG(status.st_mode)) return kAccessDenied;

  Descriptor fd(Retrying([&] {
    return openat(folder.get(), host_name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }));
  if (fd.get() < 0) return OpenError(errno);
  // The name may have been swapped for something else between the two looks.
  if (fstat(fd.get(), &status) != 0) return kGeneralFailure;
  if (!S_ISREG(status.st_mode)) return kAccessDenied;
  int flags = fcntl(fd.get(), F_GETFL);
  if (flags >= 0) fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

  *file = std::make_unique<HostFile>(std::move(fd), *this);
  return 0;
}

int HostDrive::Ready() {
  Descriptor folder(OpenFolder(folder_));
  if (folder.get() >= 0) return 0;
  return errno == ENOENT || errno == ENOTDIR ? kDriveNotReady : OpenError(errno);
}

std::string HostDrive::NameInFolder(std::string_view name) const {
  Descriptor folder(OpenFolder(folder_));
  std::string host_name;
  struct stat status;
  if (folder.get() < 0 || Resolve(folder.get(), name, &host_name, &status) != 0) return std::string(name);
  return host_name;
}

bool HostDrive::HoldsAnyOf(const std::vector<std::string_view>& names) const {
  Descriptor folder(OpenFolder(folder_));
  if (folder.get() < 0) return false;
  // One listing, each name in it looked up among the names: a folder that
  // holds none of them, where the letter usually starts, costs a few calls,
  // not three for each name. Only a folder that cannot be listed is asked
  // for each name's spellings.
  int fd = Retrying([&] { return openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (DIR* dir = fd < 0 ? nullptr : fdopendir(fd)) {
    std::vector<std::string> wanted;
    for (std::string_view name : names) wanted.push_back(Lower(name));
    std::sort(wanted.begin(), wanted.end());
    bool held = false;
    while (!held) {
      const dirent* entry = readdir(dir);
      if (entry == nullptr) break;
      held = std::binary_search(wanted.begin(), wanted.end(), Lower(entry->d_name));
    }
    closedir(dir);
    return held;
  }
  if (fd >= 0) close(fd);
  struct stat status;
  for (std::string_view name : names) {
    for (const std::string& spelling : {std::string(name), Lower(name), Upper(name)}) {
      if (fstatat(folder.get(), spelling.c_str(), &status, 0) == 0) return true;
    }
  }
  return false;
}

}  // namespace letter
