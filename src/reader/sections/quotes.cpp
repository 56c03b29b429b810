// Quotes: eight alphabetical ranges shown in pages, until 100.
#include "reader/letter.hpp"

namespace letter {
namespace {

// Leaving takes two steps: the row for 100 first clears the screen and closes the data file if one
// is open, then RunCategory finds 100 in MenuChoice and stops.
constexpr int16_t kExit = 100;

// After the last page of a range the menu comes back at once, with no
// further wait.
constexpr MenuRow kRanges[] = {
    {1, "1) A - C  ", 10, "Abstinence - Crime", 0, White, "a:\\AC.dat", Viewer::kPaged, Afterwards::kClear},
    {2, "2) D - F  ", 10, "Dance - Future", 0, White, "a:\\DF.dat", Viewer::kPaged, Afterwards::kClear},
    {3, "3) G - I  ", 10, "Genius - Inventions", 0, White, "a:\\GI.dat", Viewer::kPaged, Afterwards::kClear},
    {4, "4) K - M  ", 10, "Kidnapping - Music", 0, White, "a:\\KM.dat", Viewer::kPaged, Afterwards::kClear},
    {5, "5) N - P  ", 10, "Names - Punctuality", 0, White, "a:\\NP.dat", Viewer::kPaged, Afterwards::kClear},
    {6, "6) Q - S  ", 10, "Quotations - Swimming", 0, White, "a:\\QS.dat", Viewer::kPaged, Afterwards::kClear},
    {7, "7) T - V  ", 10, "Tattoos - Vulgarity", 0, White, "a:\\TV.dat", Viewer::kPaged, Afterwards::kClear},
    {8, "8) W - Y  ", 10, "War - Youth", 0, White, "a:\\WY.dat", Viewer::kPaged, Afterwards::kClear},
    {100, "100)", 3, "Exit", 6, White, {}, Viewer::kNone, Afterwards::kClearAndClose},
};

}  // namespace

// The screen is not cleared when the answer is read, so RunMenu clears it before a range is shown.
// A number that names no row, such as 9, clears the screen and brings the menu back without a
// wait.
const MenuTable kQuotesMenu = {
    .header = "-----------------------  QUOTES  ------------------------",
    .header_gap = 2,
    .number_color = LightGreen,
    .rows = kRanges,
    .note = {},
    .answer = &Globals::MenuChoice,
    .cleared_after_answer = false,
    .otherwise = Afterwards::kClear,
};

const Category kQuotes = {&kQuotesMenu, kExit};

}  // namespace letter
