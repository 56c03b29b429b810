/*
 * Serves files from memory through the Drive interface and runs work without root's rights. Open
 * logs the name, checks the drive's error and then the file's, and hands out a MemoryFile, which
 * reads from its own copy of the entry and shares the open-file count with the drive. AsNonRoot
 * calls the work in place unless the effective user is root; then a forked child does it and sends
 * its ints back through a pipe.
 */
#include "support.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace letter::testing {
namespace {

class MemoryFile : public DriveFile {
 public:
  MemoryFile(const MemoryDrive::Entry& entry, std::shared_ptr<MemoryDrive::Count> open_files)
      : entry_(entry), open_files_(std::move(open_files)) {
    open_files_->most = std::max(open_files_->most, ++open_files_->now);
  }
  ~MemoryFile() override { --open_files_->now; }

  int Read(uint8_t* buffer, size_t size, size_t* count) override {
    size_t end = entry_.content.size();
    if (entry_.read_error != 0) {
      if (position_ >= entry_.fail_after) {
        *count = 0;
        return entry_.read_error;
      }
      // The bytes before the failure are delivered first and the error comes on a later call: with
      // fail_after 3, a read of 10 gives 3 bytes, the next one the error.
      end = std::min(end, entry_.fail_after);
    }
    *count = std::min(size, end - position_);
    std::memcpy(buffer, entry_.content.data() + position_, *count);
    position_ += *count;
    return 0;
  }

 private:
  MemoryDrive::Entry entry_;
  std::shared_ptr<MemoryDrive::Count> open_files_;
  size_t position_ = 0;
};

}  // namespace

int MemoryDrive::Open(std::string_view name, std::unique_ptr<DriveFile>* file) {
  opened_.emplace_back(name);
  if (drive_error_ != 0) return drive_error_;
  auto found = files_.find(name);
  if (found == files_.end()) return kFileNotFound;
  if (found->second.open_error != 0) return found->second.open_error;
  *file = std::make_unique<MemoryFile>(found->second, open_files_);
  return 0;
}

std::optional<std::vector<int>> AsNonRoot(const std::function<std::vector<int>()>& work) {
  if (geteuid() != 0) return work();
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    constexpr uid_t kNobody = 65534;
    // The groups must change first: after setuid the child no longer has the right to.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
    for (int result : work()) {
      if (write(pipe_fds[1], &result, sizeof result) != sizeof result) _exit(1);
    }
    _exit(0);
  }
  // While the parent held a write end, its read loop would never see the pipe end.
  close(pipe_fds[1]);
  std::vector<int> results;
  int result;
  while (child > 0 && read(pipe_fds[0], &result, sizeof result) == sizeof result) results.push_back(result);
  close(pipe_fds[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return results;
}

}  // namespace letter::testing
