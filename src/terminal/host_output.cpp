/*
 * Writes whole texts to descriptors across short writes and interruptions, and words errors in the
 * user's locale.
 */
#include "terminal/host_output.hpp"

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

namespace letter {

bool WriteAll(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    // A write that takes nothing sets no errno, so EIO gives the caller a reason.
    if (wrote == 0) errno = EIO;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

void SayOnStandardError(const std::string& line) { WriteAll(STDERR_FILENO, line + "\n"); }

void UseHostLocale() {
  static bool used = false;
  if (used) return;
  used = true;
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
}

std::string HostWords(int error) {
  // strerror takes its language from LC_MESSAGES, so the locale must be set first.
  UseHostLocale();
  return std::strerror(error);
}

}  // namespace letter
