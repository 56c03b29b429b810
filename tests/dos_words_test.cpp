/*
 * Checks the sentences that turn a DOS run-time error into advice for the reader. Each case builds
 * a RunError from a code and a subject, passes it to ExplainRunError with a DriveName and a
 * checker command, and compares the whole sentence. The later tests add a width in columns, which
 * brings in shorter advice and CutInMiddle. Expected strings are exact, so a change of wording has
 * to be made here as well.
 */
#include "console/dos_words.hpp"

#include <gtest/gtest.h>

#include <string>

namespace letter {
namespace {

// The flag marks a folder, which messages name by its bare path; the other two are worded as
// "drive A (...)".
const DriveName kFolder{"", "/home/ann/disk", true};
// The words and the path are joined as they stand, hence the blank at the end of the words.
const DriveName kImage{"the diskette in ", "/home/ann/letter.img", false};
const DriveName kYourFiles{"your files", "", false};

TEST(DosWords, ARunTimeErrorSaysWhatAndWhere) {
  const struct {
    int code;
    // A file name for most codes, the typed text for 106, and empty for 103, whose sentence names
    // no file.
    std::string subject;
    DriveName drive;
    // Empty leaves the advice out. Even when set, it shows only for codes 2 and 5 here, not for
    // 152, 157 or 103.
    std::string checker;
    // Some literals below are split, as in "\x9B" "5", because a hex escape would otherwise take
    // the 5 as another digit.
    std::string says;
  } cases[] = {
      {2, "newspapr.dat", kFolder, "letter-check",
       "newspapr.dat is not in /home/ann/disk; letter-check lists every file the letter looks for"},
      {2, "newspapr.dat", kImage, "", "newspapr.dat is not on drive A (the diskette in /home/ann/letter.img)"},
      {2, "newspapr.dat", kYourFiles, "", "newspapr.dat is not on drive A (your files)"},
      {3, "a:\\x\\y.dat", kYourFiles, "", "a:\\\\x\\\\y.dat is not a plain file name in the root of drive A"},
      {5, "ac.dat", kFolder, "letter-check disk",
       "ac.dat in /home/ann/disk: permission denied, or not a plain file; letter-check disk "
       "lists every file the letter looks for"},
      {152, "pool.dat", kFolder, "letter-check", "drive A (/home/ann/disk) cannot be reached to open pool.dat"},
      {157, "pool.dat", kImage, "letter-check",
       "drive A (the diskette in /home/ann/letter.img) holds no disk the letter can read"},
      {157, "pool.dat", kYourFiles, "", "drive A (your files) holds no disk the letter can read"},
      {162, "dreams.dat", kImage, "", "reading dreams.dat on drive A (the diskette in /home/ann/letter.img) failed"},
      {103, "", kFolder, "letter-check", "a data file was closed that was not open"},
      {106, "q", kYourFiles, "", "\"q\" is not a whole number: a menu takes a number such as 3, then Enter"},
      // Typed text is the PC's: 0x9B is a cent sign, never an 8-bit CSI.
      {106, "\x9B" "5\x82", kFolder, "letter-check",
       "\"\xC2\xA2" "5\xC3\xA9\" is not a whole number: a menu takes a number such as 3, then Enter"},
      {18, "ac.dat", kFolder, "", "DOS error 18 with ac.dat in /home/ann/disk"},
      // A path from outside never reaches the terminal raw.
      {2, "pool.dat", {"", "/tmp/evil\x1B]0;PWNED\x07\x1B[31m", true}, "",
       "pool.dat is not in /tmp/evil\\x1B]0;PWNED\\x07\\x1B[31m"},
  };
  for (const auto& c : cases) {
    // No width is passed, so nothing is shortened.
    EXPECT_EQ(ExplainRunError(RunError(c.code, {}, c.subject), c.drive, c.checker), c.says) << c.code;
  }
}

TEST(DosWords, OneRowHoldsTheLineWithALongFolderCutInItsMiddle) {
  const RunError missing(2, {}, "newspapr.dat");
  // At width 71 the fixed words take 23 columns and the short advice 31, leaving 17 for the
  // folder: eight, the ellipsis, eight. Width 40 without advice leaves the same 17.
  const std::string long_folder = "/home/ann/letters/from/brennic/the/disk/as/it/came/in/the/post/disk";
  const struct {
    std::string folder;
    size_t width;
    std::string says;
  } cases[] = {
      // Room for all of it.
      {"/home/ann", 71, "newspapr.dat is not in /home/ann; letter-check lists every file"},
      {"/root", 200, "newspapr.dat is not in /root; letter-check lists every file the letter looks for"},
      // The advice said short, the folder cut where it must be.
      {long_folder, 71, "newspapr.dat is not in /home/an\xE2\x80\xA6ost/disk; letter-check lists every file"},
      // Too narrow for advice and a folder that says anything.
      {long_folder, 40, "newspapr.dat is not in /home/an\xE2\x80\xA6ost/disk"},
  };
  // A typed token keeps its room before the advice does.
  EXPECT_EQ(ExplainRunError(RunError(106, {}, "xyzzy-is-a-long-token"), kFolder, "letter-check", 71),
            "\"xyzzy-is-a-long-token\" is not a whole number: a menu takes a number");
  // This line is 70 columns, so the example still fits; the longer token above would make it 90.
  EXPECT_EQ(ExplainRunError(RunError(106, {}, "q"), kFolder, "letter-check", 71),
            "\"q\" is not a whole number: a menu takes a number such as 3, then Enter");
  // A diskette's path keeps room before the drive's own words do.
  EXPECT_EQ(ExplainRunError(RunError(157, {}, "pool.dat"), {"the diskette in ", long_folder + ".img", false},
                            "letter-check", 71),
            "drive A (/home/ann/let\xE2\x80\xA6post/disk.img) holds no disk the letter can read");
  for (const auto& c : cases) {
    const std::string said = ExplainRunError(missing, {"", c.folder, true}, "letter-check", c.width);
    EXPECT_EQ(said, c.says) << c.width;
    // Measured in columns, since the ellipsis is three bytes but one column.
    EXPECT_LE(Columns(said), c.width) << said;
  }
}

TEST(DosWords, ACutNeverSplitsAnEscapeOrACharacter) {
  EXPECT_EQ(CutInMiddle("/a/b", 10), "/a/b");
  EXPECT_EQ(CutInMiddle("abcdefghij", 5), "ab\xE2\x80\xA6ij");
  // "\x1B" is four columns and is kept whole or left out whole.
  EXPECT_EQ(CutInMiddle("ab\\x1Bcdefgh\\x07z", 9), "ab\xE2\x80\xA6h\\x07z");
  // Five two-byte letters: three columns are seven bytes here, so counting bytes would cut
  // wrongly.
  EXPECT_EQ(CutInMiddle("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3), "\xC3\xA9\xE2\x80\xA6\xC3\xA9");
}

TEST(DosWords, EveryErrorTheLetterMeetsHasItsName) {
  EXPECT_EQ(DosErrorName(2), "file not found");
  EXPECT_EQ(DosErrorName(157), "unknown media");
  EXPECT_EQ(DosErrorName(162), "general failure");
  // A code without a name of its own falls back to its number.
  EXPECT_EQ(DosErrorName(18), "DOS error 18");
  EXPECT_EQ(DriveTrouble(157, kImage),
            "drive A (the diskette in /home/ann/letter.img) holds no disk the letter can read");
}

}  // namespace
}  // namespace letter
