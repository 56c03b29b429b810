#include "support/test_folder.hpp"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace letter::testing {

namespace fs = std::filesystem;

TestFolder::TestFolder(const std::string& what) {
  std::string pattern = (fs::temp_directory_path() / ("letter-" + what + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  path_ = pattern;
}

TestFolder::~TestFolder() {
  std::error_code ignored;
  // A folder without rights cannot be listed or emptied; each one gets them
  // back before the walk goes into it.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (fs::recursive_directory_iterator entry(path_, ignored), end; entry != end; entry.increment(ignored)) {
    if (entry->symlink_status(ignored).type() == fs::file_type::directory) {
      fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

}  // namespace letter::testing
