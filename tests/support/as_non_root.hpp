// Work done as a user who is not root, for tests of what root is never refused.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace letter::testing {

// Runs `work` in a child process whose working folder is `folder` and which,
// when this process is root, has become nobody. The folder is entered before
// the rights are given up, so that work on paths relative to it reaches it
// whatever the folders above it allow nobody (a TMPDIR of mode 0700). Empty
// when the child could not be had.
std::optional<std::vector<int>> AsNonRoot(const std::filesystem::path& folder,
                                          const std::function<std::vector<int>()>& work);

}  // namespace letter::testing
