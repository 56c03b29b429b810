// Prints the names of the data files the letter's menus open, one a line, as
// they stand in the root of drive A: the end-to-end tests build their fixture
// disks from this, so the menus stay the one list of names.
#include <iostream>

#include "reader/catalogue.hpp"

int main() {
  for (const letter::CatalogueItem& item : letter::AllItems()) std::cout << item.file_name << '\n';
  return std::cout.good() ? 0 : 1;
}
