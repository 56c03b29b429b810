// Wistlore: twelve stories from the author's own past, one per visit, each
// closed by the footer.
#include "reader/letter.hpp"

namespace letter {
namespace {

// The footer's height depends on what was read before. Finish sets FooterLines to 5, so with
// PauseLine still 0 six empty lines come before the prompt; once a poem or a range of quotes has
// been paged, PauseLine is 25 and there are none. A story is copied without a pause, however long
// it is.
constexpr MenuRow kStories[] = {
    {1, "1:", 15, "Paper Route", 13, White, "a:\\newspapr.dat", Viewer::kPlain, Afterwards::kFooter},
    {2, "2:", 15, "Pimmo-Dare", 12, White, "a:\\pimmodar.dat", Viewer::kPlain, Afterwards::kFooter},
    {3, "3:", 15, "Hiding", 8, White, "a:\\hideseek.dat", Viewer::kPlain, Afterwards::kFooter},
    {4, "4:", 15, "Little Bike", 13, White, "a:\\bikes.dat", Viewer::kPlain, Afterwards::kFooter},
    {5, "5:", 15, "Babysitters", 13, White, "a:\\babysit.dat", Viewer::kPlain, Afterwards::kFooter},
    {6, "6:", 15, "Armwrestling", 14, White, "a:\\armwrest.dat", Viewer::kPlain, Afterwards::kFooter},
    {7, "7:", 15, "Brownie Snatchers", 19, White, "a:\\brownie.dat", Viewer::kPlain, Afterwards::kFooter},
    {8, "8:", 15, "Hairspray", 11, White, "a:\\hairspry.dat", Viewer::kPlain, Afterwards::kFooter},
    {9, "9:", 15, "Rock Climbing", 15, White, "a:\\rockclim.dat", Viewer::kPlain, Afterwards::kFooter},
    {10, "10:", 15, "Love Notes", 12, White, "a:\\lovenote.dat", Viewer::kPlain, Afterwards::kFooter},
    {11, "11:", 15, "Ear Pain", 10, White, "a:\\earpain.dat", Viewer::kPlain, Afterwards::kFooter},
    {12, "12:", 15, "Pool", 6, White, "a:\\pool.dat", Viewer::kPlain, Afterwards::kFooter},
    {13, "13:", 15, "Exit", 6, White, {}, Viewer::kNone, Afterwards::kNothing},
};

}  // namespace

// The row for 13 needs no exit number to match it. 13 and a number without a row, such as 14, both
// end in kNothing, and the category is over after this one pass either way.
const MenuTable kWistloreMenu = {
    .header = "-------------------------  WISTLORE  -----------------------------",
    .header_gap = 4,
    .number_color = LightBlue,
    .rows = kStories,
    .note = {},
    .answer = &Globals::MenuChoice,
    .cleared_after_answer = true,
    .otherwise = Afterwards::kNothing,
};

// One number per visit: a story and its footer, or straight back to the main
// menu.
const Category kWistlore = {&kWistloreMenu, kAfterOneNumber};

}  // namespace letter
