/*
 * Holds the main menu as data and draws any menu screen from its MenuTable, ending with the number
 * typed at the prompt. ShowMenu stores nothing: the caller puts the number where it belongs and
 * looks up the row with Find. Run does this itself for the main menu, while RunMenu does it for
 * the menus below.
 */
#include "reader/menu.hpp"

#include "reader/letter.hpp"

namespace letter {
namespace {

// Rows are drawn in this order but found by `choice`, not by position. The row for 99 has no
// category, so Run opens nothing and its loop ends.
constexpr MenuRow kMainMenuRows[] = {
    {.choice = 1, .label = "1:", .label_width = 15, .title = "Wistlore", .title_width = 10, .category = &kWistlore},
    {.choice = 2, .label = "2:", .label_width = 15, .title = "Deep Thoughts", .title_width = 15,
     .category = &kDeepThoughts},
    {.choice = 3, .label = "3:", .label_width = 15, .title = "Brennic's Poetry", .title_width = 18,
     .category = &kPoetry},
    {.choice = 4, .label = "4:", .label_width = 15, .title = "Quotes", .title_width = 8, .category = &kQuotes},
    {.choice = 99, .label = "99:", .label_width = 15, .title = "Quit", .title_width = 6},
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

int16_t ShowMenu(Console& console, const MenuTable& table) {
  console.ClearScreen();
  console.SetTextColor(LightRed);
  console.WriteText(table.header, 0);
  console.WriteLine();
  for (int i = 0; i < table.header_gap; ++i) console.WriteLine();
  for (const MenuRow& row : table.rows) {
    console.SetTextColor(table.number_color);
    console.WriteText(row.label, row.label_width);
    console.SetTextColor(row.title_color);
    console.WriteText(row.title, row.title_width);
    console.WriteLine();
  }
  console.WriteLine();
  console.WriteLine();
  console.SetTextColor(table.number_color);
  console.WriteText("What is your choice? ", 0);
  console.SetTextColor(White);
  // The note comes after the prompt, so on a menu that has one the number is typed on the line
  // below the note, not beside the question.
  if (!table.note.empty()) {
    console.WriteLine();
    console.WriteLine();
    console.SetTextColor(Yellow);
    console.WriteText(table.note, 0);
    console.WriteLine();
  }
  return console.ReadChoice();
}

}  // namespace letter
