// Work done as a user who is not root, for tests of what root is never refused.
#pragma once

#include <functional>
#include <optional>
#include <vector>

namespace letter::testing {

// Runs `work` in this process when it is not root, otherwise in a child that
// has become nobody. Empty when neither can be had.
std::optional<std::vector<int>> AsNonRoot(const std::function<std::vector<int>()>& work);

}  // namespace letter::testing
