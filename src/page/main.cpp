// letter-page: the letter as one web page with an author's own disk.
#include <iostream>
#include <string>
#include <vector>

#include "page/command_line.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int code = letter::page::PageMain(arguments, std::cout, std::cerr);
  // A report that did not get out must not pass for a clean disk.
  if (!std::cout.flush()) {
    std::cerr << "letter-page: cannot write the report\n";
    return letter::page::kNotWritten;
  }
  return code;
}
