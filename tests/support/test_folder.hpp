// A folder of the host for one test, made empty and taken away after it.
#pragma once

#include <filesystem>
#include <string>

namespace letter::testing {

class TestFolder {
 public:
  // A new folder under the system's temporary folder, named after `what`.
  explicit TestFolder(const std::string& what);
  // Removes the folder and everything in it, whatever rights the test took
  // away from the folders in it.
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace letter::testing
