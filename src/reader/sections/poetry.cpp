// Brennic's Poetry: the love poems and the other poems, the non-rhyming ones
// in Yellow, until 3 at the category menu.
#include "reader/letter.hpp"

namespace letter {
namespace {

// Counts only at the category menu, whose answer goes to MenuChoice. A 3 typed at a poem list goes
// to ItemChoice and opens the third poem. It must stay equal to the number of the "Exit" row in
// kKinds.
constexpr int16_t kExit = 3;

// The first poem of each list is short and shown whole; every other one in
// pages of 23 lines.
constexpr MenuRow kLovePoems[] = {
    {1, "1:", 15, "Intro", 7, White, "a:\\intro.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {2, "2:", 15, "Just Because", 14, White, "a:\\just.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {3, "3:", 15, "How Can I Tell You?", 21, White, "a:\\howcani.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {4, "4:", 15, "Dreams Of Passion", 19, White, "a:\\dreams.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {5, "5:", 15, "What's Another Teardrop?", 26, White, "a:\\teardrop.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {6, "6:", 15, "For Your Honor", 16, White, "a:\\honor.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {7, "7:", 15, "To Whom It May Concern", 24, White, "a:\\towhom.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {8, "8:", 15, "Flawless", 10, White, "a:\\flawless.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {9, "9:", 15, "You", 5, White, "a:\\you.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {10, "10:", 15, "My Heart Lives", 16, White, "a:\\heart.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {11, "11:", 15, "I Thought of You", 18, Yellow, "a:\\ithought.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {12, "12:", 15, "Forbidden Fruit", 17, Yellow, "a:\\forbfrut.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {13, "13:", 15, "Crazy", 7, Yellow, "a:\\crazy.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {14, "14:", 15, "Forbidden Love", 16, White, "a:\\forblove.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {15, "15:", 15, "Heartbeat In The Wind", 23, White, "a:\\wind.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {16, "16:", 15, "The Man In The Moon", 21, White, "a:\\manmoon.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {17, "17:", 15, "Song Of Loss", 14, White, "a:\\songloss.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {18, "18:", 15, "Drowning In My Grief", 22, White, "a:\\drowned.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {19, "19:", 15, "Worth Your Weight In Tears", 28, White, "a:\\tears.dat", Viewer::kPaged,
     Afterwards::kWaitAndClear},
};

// The data file cannot be told from the title: row 11 opens death.dat. The base names keep to the
// eight characters of a DOS file name. A paged poem of 30 lines takes three Enters: one after 23
// lines, one after the other 7 and 16 empty lines, and one more from kWaitAndClear.
constexpr MenuRow kOtherPoems[] = {
    {1, "1:", 15, "Why?", 6, White, "a:\\why.dat", Viewer::kPlain, Afterwards::kWaitAndClear},
    {2, "2:", 15, "The Call Of The Wild", 22, Yellow, "a:\\callwild.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {3, "3:", 15, "Sheep In Wolf's Clothing", 26, White, "a:\\sheep.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {4, "4:", 15, "The Real You", 14, White, "a:\\realyou.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {5, "5:", 15, "Get Orlem Out Of The Church", 29, White, "a:\\getorlem.dat", Viewer::kPaged,
     Afterwards::kWaitAndClear},
    {6, "6:", 15, "Prayer Warrior", 16, White, "a:\\praywarr.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {7, "7:", 15, "My Hero", 9, White, "a:\\myhero.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {8, "8:", 15, "Mother's Day", 14, White, "a:\\momsday.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {9, "9:", 15, "Tree Fort", 11, White, "a:\\treefort.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {10, "10:", 15, "Baby Day", 10, White, "a:\\babyday.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
    {11, "11:", 15, "The Last Great Adventure", 26, White, "a:\\death.dat", Viewer::kPaged, Afterwards::kWaitAndClear},
};

// The gap is one line, not two, because this list has 19 rows: header, gap, rows and two empty
// lines fill 23 rows, and the prompt stands on row 24. With a gap of two it would stand on row 25.
const MenuTable kLovePoemsList = {
    .header = "----------------------  LOVE POEMS  -------------------------",
    .header_gap = 1,
    .number_color = LightBlue,
    .rows = kLovePoems,
    .note = {},
    .answer = &Globals::ItemChoice,
    .cleared_after_answer = true,
    .otherwise = Afterwards::kWaitAndClear,
};

// A number that names no poem, such as 12, gives an empty screen that waits for one Enter before
// the category menu returns. The screen is already cleared when the answer is read, so RunMenu
// does not clear it again before a view.
const MenuTable kOtherPoemsList = {
    .header = "----------------------  OTHER POEMS  -------------------------",
    .header_gap = 1,
    .number_color = LightBlue,
    .rows = kOtherPoems,
    .note = {},
    .answer = &Globals::ItemChoice,
    .cleared_after_answer = true,
    .otherwise = Afterwards::kWaitAndClear,
};

// The first two rows only lead on to a list, which does its own waiting and clearing, so nothing
// follows them here. After a poem the test in RunCategory still sees the 1 or 2 in MenuChoice, and
// this menu comes back, not the list.
constexpr MenuRow kKinds[] = {
    {1, "1:", 15, "Love Poems", 12, White, {}, Viewer::kNone, Afterwards::kNothing, &kLovePoemsList},
    {2, "2:", 15, "Other", 7, White, {}, Viewer::kNone, Afterwards::kNothing, &kOtherPoemsList},
    {3, "3:", 15, "Exit", 6, White, {}, Viewer::kNone, Afterwards::kNothing},
};

}  // namespace

// The note explains the Yellow titles of both lists, though it is shown here, one screen before
// them. A title's colour is set by hand in its row, so a new non-rhyming poem needs Yellow there
// for the note to hold.
const MenuTable kPoetryMenu = {
    .header = "----------------------  BRENNIC'S POEMS  -------------------------",
    .header_gap = 4,
    .number_color = LightBlue,
    .rows = kKinds,
    .note = " **NOTE** All poems whose names are in yellow are non-rhyming ",
    .answer = &Globals::MenuChoice,
    .cleared_after_answer = true,
    .otherwise = Afterwards::kNothing,
};

// The address of this object is what the main menu's third row holds. The extern declaration in
// menu.hpp makes the const visible outside this file.
const Category kPoetry = {&kPoetryMenu, kExit};

}  // namespace letter
