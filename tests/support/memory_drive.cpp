/*
 * Serves in-memory files through the Drive interface, with failures on request. Open records the
 * name before any check, so refused names are listed too; the drive's error comes before a missing
 * file, and that before the file's own open error. Each MemoryFile copies the entry but shares its
 * text and the drive's count.
 */
#include "support/memory_drive.hpp"

#include <algorithm>
#include <cstring>

namespace letter::testing {
namespace {

// The file as it stood when it was opened: a later Add does not change it.
class MemoryFile : public DriveFile {
 public:
  MemoryFile(const MemoryDrive::Entry& entry, std::shared_ptr<MemoryDrive::Count> open_files)
      : entry_(entry), open_files_(std::move(open_files)) {
    open_files_->most = std::max(open_files_->most, ++open_files_->now);
  }
  ~MemoryFile() override { --open_files_->now; }

  int Read(uint8_t* buffer, size_t size, size_t* count) override {
    const std::string& content = *entry_.content;
    size_t end = content.size();
    if (entry_.read_error != 0) {
      if (position_ >= entry_.fail_after) {
        *count = 0;
        return entry_.read_error;
      }
      // With fail_after 4 and longer content, reads of 3 give 3 bytes, then 1, then the error.
      end = std::min(end, entry_.fail_after);
    }
    *count = std::min(size, end - position_);
    std::memcpy(buffer, content.data() + position_, *count);
    position_ += *count;
    return 0;
  }

 private:
  MemoryDrive::Entry entry_;
  // Shared ownership lets a file that outlives its drive still count itself out.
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

}  // namespace letter::testing
