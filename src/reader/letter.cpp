#include "reader/letter.hpp"

namespace letter {

void Letter::Run() {
  console_.ClearScreen();
  console_.SetTextColor(White);
  while (globals_.MainChoice != 99) {
    ShowMenu(kMainMenu);
  }
}

}  // namespace letter
