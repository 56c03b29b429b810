// letter-check: a disk for the letter, looked at as the letter would show it.
#include <iostream>
#include <string>
#include <vector>

#include "check/command_line.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int code = letter::check::CheckMain(arguments, std::cout, std::cerr);
  std::cout.flush();
  return std::cout.good() ? code : letter::check::kUsage;
}
