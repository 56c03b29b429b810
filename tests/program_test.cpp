// Faults of drive A and hostile data files, run through the whole letter:
// every failure must end it at once with the exact report and exit code, and
// nothing may be shown that the failure should have kept off the screen.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/host_drive.hpp"
#include "reader/catalogue.hpp"
#include "reader/program.hpp"
#include "support/display.hpp"
#include "support/keyboard.hpp"
#include "support/memory_drive.hpp"
#include "support/run_letter.hpp"
#include "support/test_folder.hpp"

namespace letter {
namespace {

using testing::LetterRun;
using testing::MemoryDrive;
using testing::RecordingDisplay;
using testing::ScriptedKeyboard;

const std::string kIntroduction(testing::kPastIntroduction);

// From the main menu on.
LetterRun RunFromMainMenu(const std::string& typed, Drive& drive) {
  return testing::RunLetter(kIntroduction + typed, drive);
}

LetterRun RunWith(ScriptedKeyboard& keys, Drive& drive) {
  RecordingDisplay display;
  return testing::RunLetter(keys, display, drive);
}

// The error number of the report that ends `row` (from 0), "Runtime error
// NNN at SSSS:OOOO.", or -1 if none stands there.
int ReportOn(const Screen& screen, int row) {
  const std::string text = RowText(screen, row);
  const size_t at = text.find("Runtime error ");
  if (at == std::string::npos || text.size() - at != 31) return -1;
  const std::string report = text.substr(at);
  auto all = [&](size_t from, size_t count, const char* digits) {
    return report.substr(from, count).find_first_not_of(digits) == std::string::npos;
  };
  if (!all(14, 3, "0123456789") || report.substr(17, 4) != " at " || !all(21, 4, "0123456789ABCDEF") ||
      report[25] != ':' || !all(26, 4, "0123456789ABCDEF") || report[30] != '.') {
    return -1;
  }
  return std::stoi(report.substr(14, 3));
}

// A screen with nothing but `row` (from 0) written on it.
void ExpectOnlyRow(const Screen& screen, int row) {
  for (int other = 0; other < Screen::kRows; ++other) {
    if (other != row) {
      EXPECT_EQ(RowText(screen, other), "") << "row " << other + 1;
    }
  }
}

// Drive A in memory with every data file, each holding its own name.
MemoryDrive FullDrive() {
  MemoryDrive drive;
  for (const CatalogueItem& item : AllItems()) {
    const std::string name(item.file_name);
    drive.Add(name, name + "\r\n");
  }
  return drive;
}

TEST(DriveFaults, AFailedOpenEndsAtOnceWithItsDosNumber) {
  const struct {
    const char* what;
    int error;
    bool whole_drive;
  } cases[] = {
      {"missing file", kFileNotFound, false},
      {"path not found", kPathNotFound, false},
      {"a folder where the file should be, or permission denied", kAccessDenied, false},
      {"the drive folder removed", kDriveNotReady, true},
      {"an I/O error", kGeneralFailure, false},
  };
  std::string place;
  for (const auto& c : cases) {
    MemoryDrive drive = FullDrive();
    if (c.whole_drive) {
      drive.SetDriveError(c.error);
    } else {
      drive.FailOpen("newspapr.dat", c.error);
    }
    // The first story; its footer must never come.
    LetterRun run = RunFromMainMenu("1\r1\r\r99\r", drive);
    EXPECT_EQ(run.ending.exit_code, c.error) << c.what;
    EXPECT_EQ(run.ending.signal, 0) << c.what;
    // The Wistlore menu was cleared away before the open: the report stands
    // alone in the top row, and the cursor below it.
    EXPECT_EQ(ReportOn(run.screen, 0), c.error) << c.what;
    ExpectOnlyRow(run.screen, 0);
    EXPECT_EQ(run.screen.CursorRow(), 1);
    EXPECT_EQ(run.screen.CursorColumn(), 0);
    EXPECT_TRUE(run.keys_left) << c.what;  // the Enter for the footer was never read
    // One statement failed each time, so one place.
    std::string text = RowText(run.screen, 0);
    if (place.empty()) place = text.substr(text.size() - 10);
    EXPECT_EQ(text.substr(text.size() - 10), place) << c.what;
  }
}

TEST(DriveFaults, AReadErrorLeavesWhatWasShownAndReportsAtTheCursor) {
  const std::string story = "first line\r\nsecond line\r\n";
  const struct {
    size_t after;        // bytes handed out before the error
    int report_row;      // from 0
    std::string before;  // what the report's row holds ahead of it
  } cases[] = {
      {0, 0, ""},
      {5, 0, "first"},
      {12, 1, ""},
      {18, 1, "second"},
  };
  for (const auto& c : cases) {
    MemoryDrive drive = FullDrive();
    drive.FailRead("newspapr.dat", story, c.after, kGeneralFailure);
    LetterRun run = RunFromMainMenu("1\r1\r\r99\r", drive);
    EXPECT_EQ(run.ending.exit_code, kGeneralFailure) << c.after;
    EXPECT_EQ(ReportOn(run.screen, c.report_row), kGeneralFailure) << c.after;
    std::string row = RowText(run.screen, c.report_row);
    EXPECT_EQ(row.substr(0, c.before.size()), c.before);
    EXPECT_EQ(row.size(), c.before.size() + 31) << row;
    if (c.report_row == 1) {
      EXPECT_EQ(RowText(run.screen, 0), "first line");
    }
    EXPECT_EQ(RowText(run.screen, c.report_row + 1), "") << "nothing after the report";
  }
}

TEST(DriveFaults, AReadErrorInTheSecondPageStopsAtThatPage) {
  std::string range;
  for (int line = 1; line <= 40; ++line) range += "quote " + std::to_string(line) + "\r\n";
  MemoryDrive drive = FullDrive();
  drive.FailRead("AC.dat", range, range.find("quote 30"), kGeneralFailure);
  LetterRun run = RunFromMainMenu("4\r1\r\r\r100\r99\r", drive);
  EXPECT_EQ(run.ending.exit_code, kGeneralFailure);
  // The first page scrolled up by the second: quote 29 is the last line shown.
  std::string text = ScreenText(run.screen);
  EXPECT_NE(text.find("quote 29\nRuntime error 162 at "), std::string::npos) << text;
  EXPECT_EQ(text.find("quote 30"), std::string::npos);
}

TEST(DriveFaults, ACtrlBreakPendingWhenAnOpenFailsDoesNotTakeTheReportsPlace) {
  // Ctrl-Break pressed while the drive was busy failing.
  class BreakingDrive : public Drive {
   public:
    explicit BreakingDrive(volatile std::sig_atomic_t* interrupt) : interrupt_(interrupt) {}
    int Open(std::string_view, std::unique_ptr<DriveFile>*) override {
      *interrupt_ = SIGINT;
      return kGeneralFailure;
    }

   private:
    volatile std::sig_atomic_t* interrupt_;
  };
  volatile std::sig_atomic_t interrupt = 0;
  BreakingDrive drive(&interrupt);
  ScriptedKeyboard keys(kIntroduction + "1\r1\r");
  RecordingDisplay display;
  Console console(keys, display);
  console.WatchInterrupts(&interrupt);
  const Ending ending = RunProgram(console, drive);
  EXPECT_EQ(ending.exit_code, kGeneralFailure);
  EXPECT_EQ(ReportOn(console.screen(), 0), kGeneralFailure);
  EXPECT_EQ(ScreenText(console.screen()).find("^C"), std::string::npos);
  EXPECT_EQ(console.screen().CursorRow(), 1);
}

// --- Drive A as a folder of the host ---------------------------------------

class HostDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const CatalogueItem& item : AllItems()) {
      const std::string name(item.file_name);
      Write(name, name + "\r\n");
    }
  }
  void Write(const std::string& name, const std::string& content) {
    std::ofstream(folder_ / name, std::ios::binary | std::ios::trunc) << content;
  }
  std::filesystem::path Path(const std::string& name) const { return folder_ / name; }

  testing::TestFolder scratch_{"faults"};
  const std::filesystem::path& folder_ = scratch_.path();
};

TEST_F(HostDisk, ANameThatIsNoRegularFileIsRefusedWithoutWaiting) {
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    int error;
  } cases[] = {
      {"gone", [](const auto& path) { std::filesystem::remove(path); }, kFileNotFound},
      {"a dangling link", [](const auto& path) { std::filesystem::create_symlink("NOWHERE.DAT", path); },
       kFileNotFound},
      {"a folder", [](const auto& path) { std::filesystem::create_directory(path); }, kAccessDenied},
      // Opened for reading, a FIFO would wait for a writer for ever.
      {"a FIFO", [](const auto& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, kAccessDenied},
      // An endless device would be shown for ever.
      {"/dev/zero", [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); }, kAccessDenied},
      {"/dev/null", [](const auto& path) { std::filesystem::create_symlink("/dev/null", path); }, kAccessDenied},
      // The terminal would hand the reader's keys to the viewer.
      {"/dev/tty", [](const auto& path) { std::filesystem::create_symlink("/dev/tty", path); }, kAccessDenied},
  };
  for (const auto& c : cases) {
    const std::filesystem::path path = Path("newspapr.dat");
    std::filesystem::remove(path);
    c.make(path);
    HostDrive drive(folder_.string());
    LetterRun run = RunFromMainMenu("1\r1\r\r99\r", drive);
    EXPECT_EQ(run.ending.exit_code, c.error) << c.what;
    EXPECT_EQ(ReportOn(run.screen, 0), c.error) << c.what;
    ExpectOnlyRow(run.screen, 0);
    std::filesystem::remove_all(path);
    Write("newspapr.dat", "newspapr.dat\r\n");
  }
}

TEST_F(HostDisk, TheDriveFolderRemovedWhileRunningIsDriveNotReady) {
  HostDrive drive(folder_.string());
  // A story, its footer, then the second story: the folder goes while the
  // first footer waits.
  const std::string typed = kIntroduction + "1\r1\r\r1\r2\r\r99\r";
  ScriptedKeyboard keys(typed);
  keys.Before(kIntroduction.size() + 4, [&] { std::filesystem::remove_all(folder_); });
  LetterRun run = RunWith(keys, drive);
  EXPECT_EQ(run.ending.exit_code, kDriveNotReady);
  EXPECT_EQ(ReportOn(run.screen, 0), kDriveNotReady);
  ExpectOnlyRow(run.screen, 0);
}

// Numbered lines of 12 bytes each.
std::string NumberedLines(int from, int to) {
  std::string text;
  char line[16];
  for (int i = from; i <= to; ++i) {
    std::snprintf(line, sizeof line, "line %05d\r\n", i);
    text += line;
  }
  return text;
}

TEST_F(HostDisk, AFileThatGrowsOrShrinksWhileShownEndsTheViewWhereTheFileNowEnds) {
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> change;
    const char* shown;      // a line that must appear on some page
    const char* not_shown;  // and one that must not
  } cases[] = {
      {"grows",
       [](const auto& path) { std::ofstream(path, std::ios::binary | std::ios::app) << NumberedLines(20001, 21000); },
       "line 21000", nullptr},
      {"shrinks", [](const auto& path) { std::filesystem::resize_file(path, 12 * 15000); }, "line 15000", "line 15001"},
      {"is emptied", [](const auto& path) { std::filesystem::resize_file(path, 0); }, "line 00023", "line 19999"},
  };
  for (const auto& c : cases) {
    // Far more than the data file reads ahead, so the change is met while
    // the view is still reading.
    Write("AC.dat", NumberedLines(1, 20000));
    HostDrive drive(folder_.string());
    // More Enters than there can be pages; the quotes menu skips the rest.
    const std::string typed = kIntroduction + "4\r1\r" + std::string(1000, '\r') + "100\r99\r";
    ScriptedKeyboard keys(typed);
    // At the first page wait.
    keys.Before(kIntroduction.size() + 4, [&] { c.change(Path("AC.dat")); });
    RecordingDisplay waits(RecordingDisplay::Keep::kEveryWait);
    LetterRun run = testing::RunLetter(keys, waits, drive);
    EXPECT_EQ(run.ending.exit_code, 0) << c.what;
    EXPECT_TRUE(waits.EverShowed(c.shown)) << c.what;
    if (c.not_shown != nullptr) {
      EXPECT_FALSE(waits.EverShowed(c.not_shown)) << c.what;
    }
  }
}

TEST(HostileFiles, ALineOfAMegabyteIsShownAndCountsAsOneLine) {
  const std::string line(1 << 20, 'x');
  MemoryDrive drive = FullDrive();
  drive.Add("newspapr.dat", line + "\r\nthe end\r\n");
  drive.Add("AC.dat", line + "\r\n");
  // Whole: the line wraps over every row and the story's end follows it.
  LetterRun plain = RunFromMainMenu("1\r1\r\r99\r", drive);
  EXPECT_EQ(plain.ending.exit_code, 0);
  // In pages: one line is one page, so one wait, answered with a line that
  // is no number: a second wait would leave it for the quotes menu.
  LetterRun paged = RunFromMainMenu("4\r1\rx\r100\r99\r", drive);
  EXPECT_EQ(paged.ending.exit_code, 0);
  EXPECT_FALSE(paged.keys_left);

  ScriptedKeyboard keys(kIntroduction + "1\r1\r\r99\r");
  RecordingDisplay waits(RecordingDisplay::Keep::kEveryWait);
  testing::RunLetter(keys, waits, drive);
  // The footer's screen: x to the brim above the end of the story.
  EXPECT_TRUE(waits.EverShowed(std::string(80, 'x') + "\n" + std::string((1 << 20) % 80, 'x') + "\nthe end\n"));
}

}  // namespace
}  // namespace letter
