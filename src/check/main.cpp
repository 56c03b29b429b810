// letter-check: a disk for the letter, looked at as the letter would show it.
#include <iostream>
#include <string>
#include <vector>

#include "check/command_line.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int code = letter::check::CheckMain(arguments, std::cout, std::cerr);
  // A report that did not get out must not pass for a clean disk.
  if (!std::cout.flush()) {
    std::cerr << "letter-check: cannot write the report\n";
    return letter::check::kUsage;
  }
  return code;
}
