// Deep Thoughts: two collections of short humorous thoughts in numbered
// pages, until 22 at the category menu.
#include "reader/letter.hpp"

namespace letter {
namespace {

// Compared by RunCategory with MenuChoice, the number typed at the category menu. The page lists
// answer into ItemChoice, so 22 typed at a list does not leave the category; it only names no page
// there.
constexpr int16_t kExit = 22;

// The values follow the field order of MenuRow, and the two left out, `list` and `category`, stay
// null. Labels padded to 15 put the colons of "9:" and "10:" in the same column, and each title
// width is the title's length plus two: 6 + 2 = 8 for "Page 9", 7 + 2 = 9 for "Page 10". With 18
// rows the prompt stands on row 24; each further row moves it down by one.
constexpr MenuRow kDeepThoughtsPages[] = {
    {1, "1:", 15, "Page 1", 8, White, "a:\\dt1.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {2, "2:", 15, "Page 2", 8, White, "a:\\dt2.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {3, "3:", 15, "Page 3", 8, White, "a:\\dt3.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {4, "4:", 15, "Page 4", 8, White, "a:\\dt4.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {5, "5:", 15, "Page 5", 8, White, "a:\\dt5.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {6, "6:", 15, "Page 6", 8, White, "a:\\dt6.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {7, "7:", 15, "Page 7", 8, White, "a:\\dt7.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {8, "8:", 15, "Page 8", 8, White, "a:\\dt8.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {9, "9:", 15, "Page 9", 8, White, "a:\\dt9.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {10, "10:", 15, "Page 10", 9, White, "a:\\dt10.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {11, "11:", 15, "Page 11", 9, White, "a:\\dt11.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {12, "12:", 15, "Page 12", 9, White, "a:\\dt12.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {13, "13:", 15, "Page 13", 9, White, "a:\\dt13.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {14, "14:", 15, "Page 14", 9, White, "a:\\dt14.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {15, "15:", 15, "Page 15", 9, White, "a:\\dt15.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {16, "16:", 15, "Page 16", 9, White, "a:\\dt16.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {17, "17:", 15, "Page 17", 9, White, "a:\\dt17.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {18, "18:", 15, "Page 18", 9, White, "a:\\dt18.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
};

// The numbers start at 1 again, which is no clash: RunMenu searches only the rows of the list on
// the screen. Here 7 opens in7.dat, while 8 names no page, though it does in the other collection.
constexpr MenuRow kInsightsPages[] = {
    {1, "1:", 15, "Page 1", 8, White, "a:\\in1.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {2, "2:", 15, "Page 2", 8, White, "a:\\in2.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {3, "3:", 15, "Page 3", 8, White, "a:\\in3.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {4, "4:", 15, "Page 4", 8, White, "a:\\in4.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {5, "5:", 15, "Page 5", 8, White, "a:\\in5.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {6, "6:", 15, "Page 6", 8, White, "a:\\in6.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {7, "7:", 15, "Page 7", 8, White, "a:\\in7.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
};

// The page lists have no exit row: any number that names no page waits for
// one Enter on the empty screen, then the category menu comes back.
const MenuTable kDeepThoughtsList = {
    .header = "-----------------------  DEEP THOUGHTS  ------------------------",
    .header_gap = 2,
    .number_color = LightBlue,
    .rows = kDeepThoughtsPages,
    .note = {},
    .answer = &Globals::ItemChoice,
    .cleared_after_answer = true,
    .otherwise = Afterwards::kWaitAndClear,
};

// Shares ItemChoice with the other list. RunMenu stores the new answer before it looks for the
// row, so a number left from an earlier list is never used.
const MenuTable kInsightsList = {
    .header = "-----------------------  INSIGHTS  ------------------------",
    .header_gap = 2,
    .number_color = LightBlue,
    .rows = kInsightsPages,
    .note = {},
    .answer = &Globals::ItemChoice,
    .cleared_after_answer = true,
    .otherwise = Afterwards::kWaitAndClear,
};

// A row with a `list` makes RunMenu call itself for that list. Typing 1 and then 5 shows dt5.dat,
// waits for Enter, clears the screen and returns here, where kNothing adds no second wait. The row
// for 22 opens nothing; it puts the exit on the screen, and kExit does the leaving.
constexpr MenuRow kCollections[] = {
    {1, "1) Deep Thoughts - ", 20, "By: Orvo Quelme", 17, White, {}, Viewer::kNone, Afterwards::kNothing,
     &kDeepThoughtsList},
    {2, "2) Insights      - ", 20, "By: Brennic Vemmo", 19, White, {}, Viewer::kNone, Afterwards::kNothing,
     &kInsightsList},
    {22, "22)", 3, "Exit", 6, White, {}, Viewer::kNone, Afterwards::kNothing},
};

}  // namespace

const MenuTable kDeepThoughtsMenu = {
    .header = "-----------------------  DEEP THOUGHTS  ------------------------",
    .header_gap = 2,
    .number_color = LightGreen,
    .rows = kCollections,
    .note = {},
    .answer = &Globals::MenuChoice,
    // Not cleared: a page list clears the screen itself, and any other number
    // draws the menu again at once.
    .cleared_after_answer = false,
    .otherwise = Afterwards::kNothing,
};

// RunCategory tests the exit number after a whole pass, so the menu is shown at least once, even
// if MenuChoice already holds 22 from before.
const Category kDeepThoughts = {&kDeepThoughtsMenu, kExit};

}  // namespace letter
