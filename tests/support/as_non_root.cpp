/*
 * Runs work in a forked child and collects its ints through a pipe. The child enters the folder,
 * drops root if it has it, writes one int per result and exits with 0 only if every step worked.
 */
#include "support/as_non_root.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace letter::testing {

std::optional<std::vector<int>> AsNonRoot(const std::filesystem::path& folder,
                                          const std::function<std::vector<int>()>& work) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    if (chdir(folder.c_str()) != 0) _exit(1);
    if (geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
    }
    for (int result : work()) {
      if (write(pipe_fds[1], &result, sizeof result) != sizeof result) _exit(1);
    }
    // Leaves without running the exit handlers or flushing the stdio buffers inherited from the
    // parent.
    _exit(0);
  }
  close(pipe_fds[1]);
  std::vector<int> results;
  int result;
  while (child > 0 && read(pipe_fds[0], &result, sizeof result) == sizeof result) results.push_back(result);
  close(pipe_fds[0]);
  int status = 0;
  // Waiting comes after the reading, since a child blocked on a full pipe would never exit.
  // Results from a child that failed halfway are dropped.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return results;
}

}  // namespace letter::testing
