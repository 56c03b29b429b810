#include "reader/menu.hpp"

#include "reader/letter.hpp"

namespace letter {
namespace {

constexpr MenuRow kMainMenuRows[] = {
    {1, "1:", 15, "Wistlore", 10},
    {2, "2:", 15, "Deep Thoughts", 15},
    {3, "3:", 15, "Brennic's Poetry", 18},
    {4, "4:", 15, "Quotes", 8},
    {99, "99:", 15, "Quit", 6},
};

}  // namespace

const MenuTable kMainMenu = {
    .header = "-------------------------  MAIN MENU  -----------------------------",
    .header_gap = 2,
    .number_color = LightBlue,
    .rows = kMainMenuRows,
    .note = {},
    .answer = &Globals::MainChoice,
    .cleared_after_answer = false,
};

void Letter::ShowMenu(const MenuTable& table) {
  console_.ClearScreen();
  console_.SetTextColor(LightRed);
  console_.WriteText(table.header, 0);
  console_.WriteLine();
  for (int i = 0; i < table.header_gap; ++i) console_.WriteLine();
  for (const MenuRow& row : table.rows) {
    console_.SetTextColor(table.number_color);
    console_.WriteText(row.label, row.label_width);
    console_.SetTextColor(row.title_color);
    console_.WriteText(row.title, row.title_width);
    console_.WriteLine();
  }
  console_.WriteLine();
  console_.WriteLine();
  console_.SetTextColor(table.number_color);
  console_.WriteText("What is your choice? ", 0);
  console_.SetTextColor(White);
  if (!table.note.empty()) {
    console_.WriteLine();
    console_.WriteLine();
    console_.SetTextColor(Yellow);
    console_.WriteText(table.note, 0);
    console_.WriteLine();
  }
  globals_.*table.answer = console_.ReadChoice();
}

}  // namespace letter
