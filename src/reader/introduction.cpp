// The welcome letter: three screens, each closed by the footer.
//
// Every line is broken by hand and none reaches column 80, so the footers
// stand where they should and nothing scrolls out of sight.
#include <span>
#include <string_view>

#include "reader/letter.hpp"

namespace letter {
namespace {

// An empty string is an empty line.
constexpr std::string_view kScreen1[] = {
    "   Hello, and welcome to this little disk! It is all yours, and",
    "I truly hope that everything on it works just the way it should.",
    "If anything goes wrong, please write back and tell me all about it.",
    "I have tested it, but one never knows.",
    "",
    "",
    "I call this program a letter because a letter is what it became.",
    "At first, it was only meant to show you a few things I remembered,",
    "but then there was more and more to tell, and it just kept growing.",
    "Besides, a disk takes far less room than a pile of paper, and it is",
    "much easier to post than a heavy box full of pages could ever be.",
    "Anyway, wish me luck!",
};
// The words lean on the main menu in menu.cpp: its title, and its first and second choice in the
// order of kMainMenuRows. Moving or renaming those rows means rewording this screen too.
constexpr std::string_view kScreen2[] = {
    "     Now, a word about the program itself. I typed nearly all of it",
    "late at night, so please forgive me for any misspelt words which",
    "you find. My brain was tired, and a tired brain spells any way it",
    "pleases. If a word looks odd to you, it looked odd to me, too,",
    "but by then my poor brain had gone to bed and left my ten fingers",
    "to finish the job on their own. They tried their best.",
    "",
    "     Here is what comes after these screens. First you'll see the",
    "main menu. You can tell it by the words MAIN MENU at its top, and",
    "under them are a few choices. Each choice leads to its own little",
    "corner of this disk. The first one takes you to a few short stories",
    "from my own past, things that happened to me years ago, some of them",
    "funny and some of them not, but all of them true as far as I know.",
    "The second one is Deep Thoughts: short, funny thoughts which come",
    "from a published book of that name. If you enjoy them, go and find",
    "the book itself and its sequels too, because they are even better",
    "in print, and there are a lot more of them. I recommend them all to",
    "anyone who likes to laugh at ideas that are almost wise. Just do",
    "not read too many at once, or you may start to think like them, and",
    "then nobody will understand a word that you say, not even me. Do not",
    "say you were not warned. Enjoy!",
};
// The last two choices named here are rows 3 and 4 of the main menu, the ones just before 99. The
// empty string at the end keeps a blank line between the text and the signature, which
// ShowIntroduction writes as a line of its own.
constexpr std::string_view kScreen3[] = {
    "The last two choices are my own poetry and a pile of quotes.",
    "My poems are nothing grand, so you do not have to read any if you",
    "do not want to, and I promise not to ask. Some of them are love",
    "poems. Believe it or not, some friends once actually paid me to",
    "write love poems which they gave to their sweethearts, so I must be",
    "good at it, or at least I must have been very cheap. Read a few and",
    "decide for yourself which it was. Whatever you think, I will not be",
    "hurt. They were written with love, even the paid ones.",
    "",
    "  The quotes are funny or interesting sayings I have been saving",
    "for years from books, magazines, friends, the radio, the backs of",
    "cereal boxes, and all sorts of other places. How many there will be",
    "in the end nobody knows yet, not even me, because typing them in",
    "is a lot of work and my fingers are already starting to complain.",
    "If one or two parts look a little thin, now you know why. But I",
    "will add more whenever I find time.",
    "",
    "   Using the menus is easy: to open an area, type the number shown",
    "beside the choice you want and press Enter. I hope that everything",
    "works, and that you enjoy it all.",
    "",
};

constexpr std::string_view kSignature = "Bren";
constexpr int kSignatureColumn = 47;

}  // namespace

// Relies on Run having cleared the screen and set White before the call, and on PressEnter doing
// both after each page, so that each page starts at the top in White. PauseLine must still be 0,
// as in a new Globals, or the footers move up.
void Letter::ShowIntroduction() {
  struct Page {
    std::span<const std::string_view> lines;
    int16_t footer_lines;
    bool signed_off;
  };
  // PressEnter counts from PauseLine to FooterLines with both ends included, so 8 gives nine empty
  // lines, 1 gives two and 0 gives one. Below 12, 21 and 22 lines (the third page counts its
  // signature), the prompt lands on rows 22, 24 and 24. A line added to a screen moves its prompt
  // down by one unless its number here drops.
  const Page pages[] = {{kScreen1, 8, false}, {kScreen2, 1, false}, {kScreen3, 0, true}};
  for (const Page& page : pages) {
    for (std::string_view line : page.lines) {
      if (!line.empty()) console_.WriteText(line, 0);
      console_.WriteLine();
    }
    if (page.signed_off) {
      console_.SetTextColor(LightCyan);
      // Padded on the left to 47 - 1 + 4 = 50 characters, the name starts in column 47 and ends in
      // column 50. With its size in the width, a longer or shorter name would still start in the
      // same column.
      console_.WriteText(kSignature, kSignatureColumn - 1 + static_cast<int>(kSignature.size()));
      console_.WriteLine();
    }
    globals_.FooterLines = page.footer_lines;
    PressEnter();
    globals_.FooterLines = 0;
  }
}

}  // namespace letter
