/*
 * Prints the final screen once; a failed write's errno is worded into `problem`, which success
 * leaves untouched.
 */
#include "terminal/headless.hpp"

#include <cerrno>

#include "terminal/host_output.hpp"

namespace letter {

bool Headless::Finish(const Screen& screen, std::string* problem) {
  if (WriteAll(out_, ScreenText(screen))) return true;
  *problem = "cannot write the screen to standard output: " + HostWords(errno);
  return false;
}

}  // namespace letter
