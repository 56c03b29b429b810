#include "terminal/headless.hpp"

#include <cerrno>
#include <cstring>

#include "terminal/host_output.hpp"

namespace letter {

bool Headless::Finish(const Screen& screen, std::string* problem) {
  if (WriteAll(out_, ScreenText(screen))) return true;
  *problem = std::string("cannot write the screen to standard output: ") + std::strerror(errno);
  return false;
}

}  // namespace letter
