#include "terminal/headless.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace letter {

bool Headless::Finish(const Screen& screen, std::string* problem) {
  const std::string text = ScreenText(screen);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = write(out_, text.data() + done, text.size() - done);
    if (wrote > 0) {
      done += static_cast<size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      *problem = std::string("cannot write the screen to standard output: ") +
                 (wrote < 0 ? std::strerror(errno) : "nothing was written");
      return false;
    }
  }
  return true;
}

}  // namespace letter
