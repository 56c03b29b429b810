#include "reader/letter.hpp"

namespace letter {

void Letter::Run() {
  console_.ClearScreen();
  console_.SetTextColor(White);
  ShowIntroduction();
  while (globals_.MainChoice != 99) {
    ShowMenu(kMainMenu);
    switch (globals_.MainChoice) {
      case 1:
        RunWistlore();
        break;
      case 2:
        RunDeepThoughts();
        break;
      case 3:
        RunPoetry();
        break;
      case 4:
        RunQuotes();
        break;
      default:
        break;
    }
  }
}

void Letter::RunList(const MenuTable& list) {
  ShowMenu(list);
  console_.ClearScreen();
  const MenuRow* row = list.Find(globals_.*list.answer);
  if (row != nullptr) ShowItem(*row);
  Finish(row != nullptr ? row->afterwards : list.otherwise);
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
  }
}

}  // namespace letter
