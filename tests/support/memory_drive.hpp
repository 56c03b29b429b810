// Drive A in memory, for tests, fuzz targets and benchmarks.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/drive.hpp"

namespace letter::testing {

// Files by their exact name. They can be made to fail at open or after some
// bytes; the drive keeps every name asked for and counts the open files.
class MemoryDrive : public Drive {
 public:
  // Files open now, and the most that were open at once.
  struct Count {
    int now = 0;
    int most = 0;
  };

  struct Entry {
    std::shared_ptr<const std::string> content = std::make_shared<const std::string>();
    int open_error = 0;
    int read_error = 0;
    size_t fail_after = 0;  // with read_error: bytes handed out before the error
  };

  void Add(std::string name, std::string content) {
    Add(std::move(name), std::make_shared<const std::string>(std::move(content)));
  }
  // One text under many names, or in many drives, without a copy each.
  void Add(std::string name, std::shared_ptr<const std::string> content) {
    files_[std::move(name)].content = std::move(content);
  }
  void FailOpen(std::string name, int error) { files_[std::move(name)].open_error = error; }
  void FailRead(std::string name, std::string content, size_t after, int error) {
    files_[name] = Entry{std::make_shared<const std::string>(std::move(content)), 0, error, after};
  }
  void SetDriveError(int error) { drive_error_ = error; }

  int Open(std::string_view name, std::unique_ptr<DriveFile>* file) override;

  const std::vector<std::string>& opened() const { return opened_; }
  int open_files() const { return open_files_->now; }
  int most_open() const { return open_files_->most; }

 private:
  std::map<std::string, Entry, std::less<>> files_;
  std::vector<std::string> opened_;
  std::shared_ptr<Count> open_files_ = std::make_shared<Count>();
  int drive_error_ = 0;
};

}  // namespace letter::testing
