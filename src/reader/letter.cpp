#include "reader/letter.hpp"

namespace letter {

void Letter::Run() {
  console_.ClearScreen();
  console_.SetTextColor(White);
  ShowIntroduction();
  while (globals_.MainChoice != 99) {
    globals_.MainChoice = ShowMenu(console_, kMainMenu);
    // Any other number draws the main menu again.
    if (const MenuRow* row = kMainMenu.Find(globals_.MainChoice); row != nullptr && row->category != nullptr) {
      RunCategory(*row->category);
    }
  }
}

void Letter::RunCategory(const Category& category) {
  const MenuTable& menu = *category.menu;
  do {
    RunMenu(menu);
  } while (category.exit.has_value() && globals_.*menu.answer != *category.exit);
}

void Letter::RunMenu(const MenuTable& menu) {
  globals_.*menu.answer = ShowMenu(console_, menu);
  if (menu.cleared_after_answer) console_.ClearScreen();
  const MenuRow* row = menu.Find(globals_.*menu.answer);
  if (row == nullptr) {
    Finish(menu.otherwise);
    return;
  }
  if (row->list != nullptr) RunMenu(*row->list);
  if (row->viewer != Viewer::kNone) {
    // A view begins on a cleared screen, whether or not its menu clears.
    if (!menu.cleared_after_answer) console_.ClearScreen();
    ShowItem(*row);
  }
  Finish(row->afterwards);
}

void Letter::ShowChosen(const MenuRow& row) {
  console_.ClearScreen();
  ShowItem(row);
  Finish(row.afterwards);
}

void Letter::ShowItem(const MenuRow& row) {
  if (row.viewer == Viewer::kNone) return;
  OpenDataFile(row.data_file);
  if (row.viewer == Viewer::kPaged) {
    globals_.PauseLine = 25;
    ShowPaged();
  } else {
    ShowPlain();
  }
}

void Letter::Finish(Afterwards afterwards) {
  switch (afterwards) {
    case Afterwards::kNothing:
      break;
    case Afterwards::kFooter:
      globals_.FooterLines = 5;
      PressEnter();
      globals_.FooterLines = 0;
      break;
    case Afterwards::kWaitAndClear:
      console_.WaitForEnter();
      console_.ClearScreen();
      break;
    case Afterwards::kClear:
      console_.ClearScreen();
      break;
    case Afterwards::kClearAndClose:
      console_.ClearScreen();
      // Whichever section left the file open; with none open there is
      // nothing to close, and leaving never fails.
      if (DataFileIsOpen()) CloseDataFile();
      break;
  }
}

}  // namespace letter
