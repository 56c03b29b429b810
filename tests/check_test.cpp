// letter-check over fixture disks: the sample disk with one thing wrong, and
// what the checker must say about it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "check/check.hpp"
#include "check/command_line.hpp"
#include "check/file_scan.hpp"
#include "check/small_terminal.hpp"
#include "console/outside_text.hpp"
#include "console/host_drive.hpp"
#include "support/memory_drive.hpp"
#include "support/test_folder.hpp"

// Expected findings name only the fields that matter to them; the rest keep
// their defaults, as the checker leaves them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace letter::check {

// Shown by the note's own words when an expectation fails.
void PrintTo(const CutItem& item, std::ostream* out) { WriteRowsNote({item}, 23, *out); }

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Lines(int count, const std::string& prefix = "line") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += prefix + " " + std::to_string(i) + "\r\n";
  return text;
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = Contents(entry.path());
  }
  return files;
}

// A copy of the sample disk in a folder of the test's own.
class FixtureDisk : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }

  void Reset() {
    fs::remove_all(folder_);
    fs::copy(LETTER_DISK_DIR, folder_);
  }

  // Puts `content` under `name`, in place of the file of that name in any case.
  void Put(const std::string& name, const std::string& content) {
    Remove(name);
    std::ofstream(folder_ / name, std::ios::binary) << content;
  }
  void Remove(const std::string& name) {
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (Lower(entry.path().filename().string()) == Lower(name)) fs::remove_all(entry.path());
    }
  }
  // The files of tests/fixtures/`fixture` in place of the sample disk's.
  void Overlay(const std::string& fixture) {
    for (const auto& entry : fs::directory_iterator(fs::path(LETTER_FIXTURES_DIR) / fixture)) {
      Put(entry.path().filename().string(), Contents(entry.path()));
    }
  }

  std::vector<Finding> Check() {
    std::string error;
    std::unique_ptr<Disk> disk = OpenDisk(folder_.string(), &error);
    EXPECT_NE(disk, nullptr) << error;
    return disk ? CheckDisk(*disk) : std::vector<Finding>{};
  }

  int Run(std::vector<std::string> arguments, std::string* out, std::string* err = nullptr) {
    std::ostringstream out_stream;
    std::ostringstream err_stream;
    int code = CheckMain(arguments, out_stream, err_stream);
    *out = out_stream.str();
    if (err != nullptr) *err = err_stream.str();
    return code;
  }

  testing::TestFolder scratch_{"check"};
  const fs::path& folder_ = scratch_.path();
};

// Findings are compared as records. The menu and title are the catalogue's
// and are checked with the wording; the report's place differs by build, so
// an expected report is its start.
void ExpectFindings(const std::vector<Finding>& found, const std::vector<Finding>& expected, const char* what) {
  std::string all;
  for (const Finding& finding : found) all += "\n  " + Describe(finding);
  ASSERT_EQ(found.size(), expected.size()) << what << ":" << all;
  for (size_t i = 0; i < expected.size(); ++i) {
    Finding actual = found[i];
    actual.menu = expected[i].menu;
    actual.title = expected[i].title;
    if (expected[i].report && actual.report) {
      EXPECT_EQ(actual.report->rfind(*expected[i].report, 0), 0u) << what << ": " << *actual.report;
      actual.report = expected[i].report;
    }
    EXPECT_TRUE(actual == expected[i]) << what << ", finding " << i << ":\n  " << Describe(found[i])
                                       << "\nexpected\n  " << Describe(expected[i]);
  }
}

TEST_F(FixtureDisk, TheSampleDiskShowsWholeAndIsLeftAsItWas) {
  const auto before = Snapshot(folder_);
  std::string out;
  EXPECT_EQ(Run({folder_.string()}, &out), kAllWhole);
  EXPECT_EQ(out, "All 75 items are there and show whole.\n");
  EXPECT_EQ(Snapshot(folder_), before);
}

TEST_F(FixtureDisk, EachFaultIsFoundWhereTheReaderWouldMeetIt) {
  const std::string page = Lines(22, "\"a quote\"");
  const auto path = [&](const char* name) { return (folder_ / name).string(); };
  const struct {
    const char* what;
    std::function<void()> make;
    std::vector<Finding> expected;
  } cases[] = {
      {"a missing file", [&] { Remove("pool.dat"); },
       {{.kind = Kind::kCannotOpen, .file = "pool.dat", .dos_error = 2, .report = "Runtime error 002 at "}}},
      {"a folder in a file's place", [&] { Remove("dt3.dat"), fs::create_directory(folder_ / "DT3.DAT"); },
       {{.kind = Kind::kCannotOpen, .file = "DT3.DAT", .dos_error = 5, .report = "Runtime error 005 at "}}},
      // 20 lines and the footer's 7 rows: three more than the 24 above the wait.
      {"a long story", [&] { Put("BIKES.DAT", "LITTLE BIKE\r\n" + Lines(19)); },
       {{.kind = Kind::kUnseen, .file = "BIKES.DAT", .rows = 3, .room = 17}}},
      {"a page of thoughts one line longer than the screen", [&] { Put("in2.dat", Lines(25)); },
       {{.kind = Kind::kUnseen, .file = "in2.dat", .rows = 1, .room = 24}}},
      {"a line of 80 columns", [&] { Put("dt9.dat", "short\r\n" + std::string(80, 'x') + "\r\nshort\r\n"); },
       {{.kind = Kind::kWide, .file = "dt9.dat", .at = {2}, .count = 1, .columns = 80}}},
      {"lines longer than 80 columns",
       [&] { Put("dt9.dat", std::string(81, 'x') + "\r\nshort\r\n" + std::string(95, 'y') + "\r\n"); },
       {{.kind = Kind::kWide, .file = "dt9.dat", .at = {1, 3}, .count = 2, .columns = 95}}},
      // Two wide lines make 25 rows of a first page, whose wait is on row 24.
      {"wide lines on a page",
       [&] { Put("you.dat", std::string(80, 'x') + "\r\n" + std::string(80, 'x') + "\r\n" + Lines(21)); },
       {{.kind = Kind::kUnseen, .file = "you.dat", .at = {1}, .count = 1, .paged = true, .rows = 1},
        {.kind = Kind::kWide, .file = "you.dat", .at = {1, 2}, .count = 2, .columns = 80}}},
      {"Unix line ends", [&] { Put("in1.dat", "one\ntwo\nthree\n"); },
       {{.kind = Kind::kUnixText, .file = "in1.dat", .line_ends = LineEnds::kUnix, .path = path("in1.dat")}}},
      {"a line feed alone among DOS line ends", [&] { Put("in1.dat", "one\r\ntwo\nthree\r\n"); },
       {{.kind = Kind::kBareLineFeed, .file = "in1.dat", .at = {2}, .count = 1, .line_ends = LineEnds::kMixed,
         .path = path("in1.dat")}}},
      {"UTF-8 with DOS line ends", [&] { Put("in4.dat", "na\xc3\xafve\r\ncaf\xc3\xa9\r\n"); },
       {{.kind = Kind::kUtf8, .file = "in4.dat", .character = "\xc3\xaf", .path = path("in4.dat")}}},
      {"UTF-8 from a Unix editor, with quotes code page 437 lacks",
       [&] { Put("in4.dat", "it\xe2\x80\x99s \xe2\x80\x9c" "fine\xe2\x80\x9d\ncaf\xc3\xa9\n"); },
       {{.kind = Kind::kUtf8, .file = "in4.dat", .character = "\xe2\x80\x99", .no_glyph = 3,
         .line_ends = LineEnds::kUnix, .path = path("in4.dat")}}},
      {"code page 437 is not mistaken for UTF-8", [&] { Put("in4.dat", "Zo\x89 \xc9\xcd\xcd\xbb caf\x82\r\n"); }, {}},
      {"text after a Ctrl-Z", [&] { Put("dt5.dat", "shown\r\n\x1aNEVER SHOWN\r\n"); },
       {{.kind = Kind::kAfterCtrlZ, .file = "dt5.dat", .at = {2}, .count = 1, .bytes = 13}}},
      {"more Ctrl-Zs after the first are padding", [&] { Put("dt5.dat", "shown\r\n\x1a\x1a\x1a"); }, {}},
      {"an empty file", [&] { Put("dt6.dat", "\x1a"); }, {{.kind = Kind::kEmpty, .file = "dt6.dat"}}},
      {"a page that ends on a heading", [&] { Put("AC.DAT", page + "AMBITION\r\n" + Lines(3, "\"a quote\"")); },
       {{.kind = Kind::kHeadingAtPageEnd, .file = "AC.DAT", .at = {1}, .count = 1, .shown = {"AMBITION"}}}},
      {"a capitals line before an empty line is no heading",
       [&] { Put("AC.DAT", page + "THE END\r\n\r\n" + Lines(3, "\"a quote\"")); }, {}},
      {"a heading that ends the file heads nothing", [&] { Put("AC.DAT", page + "FIN\r\n"); }, {}},
      {"a page of one line", [&] { Put("towhom.dat", Lines(23) + "       A Friend\r\n"); },
       {{.kind = Kind::kLonePage, .file = "towhom.dat", .at = {2}, .count = 1, .shown = {"A Friend"}}}},
      {"a page of empty lines", [&] { Put("towhom.dat", Lines(23) + "\r\n\r\n"); },
       {{.kind = Kind::kLonePage, .file = "towhom.dat", .at = {2}, .count = 1, .shown = {""}}}},
  };
  for (const auto& c : cases) {
    Reset();
    c.make();
    ExpectFindings(Check(), c.expected, c.what);
    std::string out;
    EXPECT_EQ(Run({folder_.string()}, &out), c.expected.empty() ? kAllWhole : kFound) << c.what << "\n" << out;
  }
}

// The words of each kind of finding, as the report prints them.
TEST(Describe, SaysWhatTheReaderMeetsAndWhatToDo) {
  const struct {
    Finding finding;
    const char* says;
  } cases[] = {
      {{.kind = Kind::kCannotOpen, .menu = "Wistlore", .title = "Pool", .file = "pool.dat", .dos_error = 2,
        .report = "Runtime error 002 at 1234:0056."},
       "Wistlore, \"Pool\" (pool.dat): is missing: the letter stops there with \"Runtime error 002 at 1234:0056.\""},
      {{.kind = Kind::kCannotOpen, .menu = "Deep Thoughts", .title = "Page 3", .file = "DT3.DAT", .dos_error = 5,
        .report = "Runtime error 005 at 1234:0056."},
       "Deep Thoughts, \"Page 3\" (DT3.DAT): cannot be opened (access denied): the letter stops there with "
       "\"Runtime error 005 at 1234:0056.\""},
      {{.kind = Kind::kCannotRead, .menu = "Love Poems", .title = "Dreams Of Passion", .file = "dreams.dat",
        .dos_error = 162},
       "Love Poems, \"Dreams Of Passion\" (dreams.dat): cannot be read to its end (general failure)"},
      {{.kind = Kind::kUnseen, .menu = "Wistlore", .title = "Hiding", .file = "hideseek.dat", .rows = 32, .room = 17},
       "Wistlore, \"Hiding\" (hideseek.dat): its first 32 lines scroll out of sight before the wait (17 lines show "
       "whole here)"},
      {{.kind = Kind::kUnseen, .menu = "M", .title = "T", .file = "f", .at = {2, 4, 6, 8, 10}, .count = 7,
        .paged = true, .rows = 9},
       "M, \"T\" (f): on pages 2, 4, 6, 8, 10 and 2 more, 9 lines scroll out of sight before the waits"},
      {{.kind = Kind::kWide, .menu = "M", .title = "T", .file = "f", .at = {2}, .count = 1, .columns = 80},
       "M, \"T\" (f): line 2 is 80 columns wide, so the screen row below it stays empty; keep lines to 79 columns"},
      {{.kind = Kind::kWide, .menu = "M", .title = "T", .file = "f", .at = {1, 3}, .count = 2, .columns = 95},
       "M, \"T\" (f): lines 1 and 3 are 80 columns or wider (up to 95): each wraps onto the next screen row or "
       "leaves it empty; keep lines to 79 columns"},
      {{.kind = Kind::kHeadingAtPageEnd, .menu = "Quotes", .title = "A - C", .file = "AC.DAT", .at = {1, 3},
        .count = 2, .shown = {"AMBITION", "CARE"}},
       "Quotes, \"A - C\" (AC.DAT): pages 1 and 3 end on a heading (\"AMBITION\", \"CARE\") whose text is on the "
       "next page: pad with empty lines so that each heading starts the next page"},
      {{.kind = Kind::kLonePage, .menu = "M", .title = "T", .file = "f", .at = {2, 5}, .count = 2, .shown = {"", "x"}},
       "M, \"T\" (f): pages 2 and 5 hold one line or none"},
      {{.kind = Kind::kBareLineFeed, .menu = "M", .title = "T", .file = "in1.dat", .at = {2}, .count = 3,
        .line_ends = LineEnds::kMixed, .path = "d/in1.dat"},
       "M, \"T\" (in1.dat): has 3 line feeds without a carriage return (the first at the end of line 2), after "
       "which the text steps down without going back to the left edge; end every line with CR LF: "
       "sed 's/\\r*$/\\r/' d/in1.dat > d/in1.dat.new && mv d/in1.dat.new d/in1.dat"},
      {{.kind = Kind::kUnixText, .menu = "M", .title = "T", .file = "in1.dat", .line_ends = LineEnds::kUnix,
        .path = "in1.dat"},
       "M, \"T\" (in1.dat): has Unix line ends (a line feed alone), so its lines step down the screen in a "
       "staircase; give it DOS line ends: sed 's/$/\\r/' in1.dat > in1.dat.new && mv in1.dat.new in1.dat"},
      {{.kind = Kind::kUtf8, .menu = "M", .title = "T", .file = "in4.dat", .character = "\xe2\x80\x99",
        .no_glyph = 3, .line_ends = LineEnds::kUnix, .path = "my disk/in4.dat"},
       "M, \"T\" (in4.dat): looks like UTF-8 text with Unix line ends: \"\xe2\x80\x99\" shows as "
       "\"\xce\x93\xc3\x87\xc3\x96\", and 3 characters have no glyph in code page 437; convert it: iconv -f UTF-8 -t "
       "CP437//TRANSLIT 'my disk/in4.dat' | sed 's/$/\\r/' > 'my disk/in4.dat.new' && mv 'my disk/in4.dat.new' "
       "'my disk/in4.dat'"},
      {{.kind = Kind::kUnixText, .menu = "M", .title = "T", .file = "in1.dat", .line_ends = LineEnds::kUnix,
        .image = "/dev/fd0"},
       "M, \"T\" (in1.dat): has Unix line ends (a line feed alone), so its lines step down the screen in a "
       "staircase; give it DOS line ends where the disk was made and copy it onto the disk again, or on the image "
       "itself: d=$(mktemp -d) && mcopy -i /dev/fd0 ::in1.dat \"$d/f\" && sed 's/$/\\r/' \"$d/f\" > \"$d/g\" && "
       "mcopy -o -i /dev/fd0 \"$d/g\" ::in1.dat; rm -r \"$d\""},
      // Files that came from nowhere a command could reach, as in the page.
      {{.kind = Kind::kUtf8, .menu = "M", .title = "T", .file = "in4.dat", .character = "\xc3\xa9",
        .line_ends = LineEnds::kMixed},
       "M, \"T\" (in4.dat): looks like UTF-8 text: \"\xc3\xa9\" shows as \"\xe2\x94\x9c\xe2\x8c\x90\"; convert it "
       "where the disk was made (iconv -f UTF-8 -t CP437 | sed 's/\\r*$/\\r/')"},
      {{.kind = Kind::kAfterCtrlZ, .menu = "M", .title = "T", .file = "f", .at = {2}, .count = 1, .bytes = 13},
       "M, \"T\" (f): has 13 bytes after the Ctrl-Z on line 2, which the letter never shows"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(c.finding), c.says);
}

// No byte of the report may act on a terminal: nothing below 32 but the line
// feeds that end its lines, no DEL and no C1 control in UTF-8.
void ExpectSafeOnATerminal(const std::string& report) {
  for (size_t i = 0; i < report.size(); ++i) {
    const auto byte = static_cast<uint8_t>(report[i]);
    EXPECT_TRUE(byte >= 0x20 || byte == '\n') << "byte " << int(byte) << " at " << i << " of\n" << report;
    EXPECT_NE(byte, 0x7F) << report;
    if (byte == 0xC2 && i + 1 < report.size()) {
      EXPECT_FALSE(static_cast<uint8_t>(report[i + 1]) < 0xA0) << "a C1 control at " << i << " of\n" << report;
    }
  }
}

// Runs what the report suggests, each command as a reader would paste it
// into bash in `folder`; returns how many there were.
int RunSuggestedCommands(const std::string& report, const fs::path& folder) {
  std::istringstream lines(report);
  int commands = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("iconv") == std::string::npos && line.find("sed") == std::string::npos) continue;
    const std::string command = line.substr(line.rfind(": ") + 2);
    std::string quoted = "'";
    for (char c : command) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    // $'...' is read by bash, the shell a reader pastes into, and not by dash.
    const std::string shell = "cd " + ShellWord(folder.string()) +
                              " && MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null exec bash -c " + quoted + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(shell.c_str()), 0) << command;
    ++commands;
  }
  return commands;
}

// A folder whose name holds an escape sequence and a quote, and files whose
// text holds C1 controls: the report shows them escaped, and the commands it
// suggests, run by a shell as they stand, mend the file they name.
TEST_F(FixtureDisk, WhatCameFromTheDiskIsQuotedAndTheCommandsCanBePasted) {
  const fs::path hostile = folder_ / "it's\x1b]0;x\x07";
  fs::copy(LETTER_DISK_DIR, hostile);
  const auto put = [&](const char* name, const std::string& content) {
    std::ofstream(hostile / name, std::ios::binary) << content;
  };
  // U+009B is CSI to an 8-bit terminal; the heading holds ESC and CSI glyphs.
  put("in4.dat", "\xc2\x9b" "2J caf\xc3\xa9\nna\xc3\xafve\n");
  put("IN1.DAT", "one\ntwo\n");
  put("AC.DAT", Lines(22, "\"a quote\"") + "AMBITION \x1b[2J\r\n" + Lines(3, "\"a quote\""));

  std::string out;
  EXPECT_EQ(Run({hostile.string()}, &out), kFound);
  ExpectSafeOnATerminal(out);
  EXPECT_NE(out.find("\"\\x9B\" shows as \"\xe2\x94\xac\xc2\xa2\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"AMBITION \xe2\x86\x90[2J\""), std::string::npos) << out;

  EXPECT_EQ(RunSuggestedCommands(out, "/"), 2) << out;
  EXPECT_EQ(Contents(hostile / "IN1.DAT"), "one\r\ntwo\r\n");
  EXPECT_EQ(Contents(hostile / "in4.dat"), "?2J caf\x82\r\nna\x8bve\r\n");
}

// On a diskette image the file is not a path of the host: what the report
// suggests goes through the image, and leaves files of the same name in the
// folder it is pasted in alone.
TEST_F(FixtureDisk, OnAnImageTheFileIsMendedOnTheImage) {
  if (std::system("command -v mformat >/dev/null && command -v mcopy >/dev/null") != 0) {
    GTEST_SKIP() << "mtools is not installed";
  }
  Put("in1.dat", "one\ntwo\n");
  Put("in4.dat", "caf\xc3\xa9\r\n");
  const fs::path image = scratch_.path() / "it's a disk.img";
  const fs::path here = scratch_.path() / "here";
  fs::create_directory(here);
  std::string files;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    if (entry.is_regular_file()) files += " " + ShellWord(entry.path().string());
  }
  const std::string make = "MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null mformat -f 1440 -C -i " +
                           ShellWord(image.string()) + " :: && MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null mcopy -i " +
                           ShellWord(image.string()) + files + " ::";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  for (const char* decoy : {"in1.dat", "IN1.DAT", "in4.dat", "in1.dat.new", "in4.dat.new"}) {
    std::ofstream(here / decoy) << "an unrelated file\n";
  }
  const auto decoys = Snapshot(here);

  std::string error;
  std::unique_ptr<Disk> disk = OpenDisk(image.string(), &error);
  ASSERT_NE(disk, nullptr) << error;
  ExpectFindings(CheckDisk(*disk),
                 {{.kind = Kind::kUnixText, .file = "in1.dat", .line_ends = LineEnds::kUnix, .image = image.string()},
                  {.kind = Kind::kUtf8, .file = "in4.dat", .character = "\xc3\xa9", .image = image.string()}},
                 "an image");
  std::string out;
  EXPECT_EQ(Run({image.string()}, &out), kFound);
  EXPECT_EQ(RunSuggestedCommands(out, here), 2) << out;
  EXPECT_EQ(Snapshot(here), decoys);
  EXPECT_EQ(Run({image.string()}, &out), kAllWhole) << out;
}

// Files copied with their folder are missing from the root one by one; when
// one folder holds every missing one, that is the one finding.
TEST_F(FixtureDisk, FilesCopiedOneFolderTooDeepAreFoundThere) {
  const fs::path parent = scratch_.path() / "parent";
  fs::create_directories(parent / "empty");
  fs::copy(folder_, parent / "disk");
  std::string out;
  EXPECT_EQ(Run({parent.string()}, &out), kFound);
  EXPECT_EQ(out, "All 75 files are in the folder disk of the drive, not in its root, where the letter looks for "
                 "them: copy the files themselves into the root (mcopy -s, or a drag of the folder, copies the "
                 "folder with them)\n1 finding in 75 items.\n");

  // Two files left behind in a folder of their own; the rest is as it was.
  fs::create_directory(folder_ / "old");
  fs::rename(folder_ / "pool.dat", folder_ / "old" / "POOL.DAT");
  fs::rename(folder_ / "AC.DAT", folder_ / "old" / "AC.DAT");
  Put("in1.dat", "one\ntwo\n");
  ExpectFindings(Check(),
                 {{.kind = Kind::kInSubfolder, .file = "old", .count = 2},
                  {.kind = Kind::kUnixText, .file = "in1.dat", .line_ends = LineEnds::kUnix,
                   .path = (folder_ / "in1.dat").string()}},
                 "two files in a folder");

  // Missing files spread over two folders are each missing.
  fs::create_directory(folder_ / "older");
  fs::rename(folder_ / "old" / "AC.DAT", folder_ / "older" / "AC.DAT");
  const std::vector<Finding> spread = Check();
  ASSERT_EQ(spread.size(), 3u);
  EXPECT_EQ(spread[0].kind, Kind::kCannotOpen);
  EXPECT_EQ(spread[2].kind, Kind::kCannotOpen);

  // The same on a diskette image made with `mcopy -s`.
  if (std::system("command -v mformat >/dev/null && command -v mcopy >/dev/null") != 0) {
    GTEST_SKIP() << "mtools is not installed";
  }
  const fs::path image = scratch_.path() / "deep.img";
  const std::string make = "MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null mformat -f 1440 -C -i " +
                           ShellWord(image.string()) + " :: && MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null mcopy -s -i " +
                           ShellWord(image.string()) + " " + ShellWord((parent / "disk").string()) + " ::";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  std::string error;
  std::unique_ptr<Disk> disk = OpenDisk(image.string(), &error);
  ASSERT_NE(disk, nullptr) << error;
  ExpectFindings(CheckDisk(*disk), {{.kind = Kind::kInSubfolder, .file = "DISK", .count = 75}}, "mcopy -s");
}

// What a terminal of 23 or 24 rows leaves out at an item's waits: the rows
// the letter's window chooses, text rows farthest from the cursor first once
// no empty row is left to spare.
TEST_F(FixtureDisk, ASmallerTerminalsCutItemsAreNotedApartWhenAsked) {
  const std::string wide(100, 'w');
  const struct {
    const char* what;
    std::function<void()> make;
    std::vector<CutItem> at23;
    std::vector<CutItem> at24;
  } cases[] = {
      {"the sample disk", [] {}, {}, {}},
      // Its wait is on row 25, under 24 rows of text.
      {"a page of thoughts of 24 lines", [&] { Put("in2.dat", Lines(24)); },
       {{"Insights", "Page 2", "in2.dat", false, {1}, 1, 1}}, {}},
      {"a page of thoughts of 24 lines, one of them empty", [&] { Put("in2.dat", Lines(12) + "\r\n" + Lines(11)); },
       {}, {}},
      // A wide line makes 24 rows of a page of 23 lines, and the wait is on
      // row 25; the second page scrolled the first away and stands whole.
      {"a poem whose first page has a wide line",
       [&] { Put("dreams.dat", wide + "\r\n" + Lines(22) + wide + "\r\n" + Lines(21)); },
       {{"Love Poems", "Dreams Of Passion", "dreams.dat", true, {1}, 1, 1}}, {}},
      {"a story of 17 lines and its footer", [&] { Put("BIKES.DAT", Lines(17)); }, {}, {}},
  };
  for (const auto& c : cases) {
    Reset();
    c.make();
    std::string error;
    std::unique_ptr<Disk> disk = OpenDisk(folder_.string(), &error);
    ASSERT_NE(disk, nullptr) << error;
    EXPECT_EQ(ItemsCutAt(*disk, 23), c.at23) << c.what;
    EXPECT_EQ(ItemsCutAt(*disk, 24), c.at24) << c.what;
    EXPECT_EQ(ItemsCutAt(*disk, 25), std::vector<CutItem>{}) << c.what;
  }

  // The note follows the report, and does not change the exit code.
  Reset();
  Put("in2.dat", Lines(24));
  std::string out;
  std::string err;
  EXPECT_EQ(Run({"--rows", "23", folder_.string()}, &out), kAllWhole);
  EXPECT_EQ(out, "All 75 items are there and show whole.\n"
                 "On a terminal of 23 rows, 1 item does not show whole at a wait:\n"
                 "Insights, \"Page 2\" (in2.dat): 1 row of its text is left out at the wait\n");
  EXPECT_EQ(Run({"--rows=24", folder_.string()}, &out), kAllWhole);
  EXPECT_EQ(out, "All 75 items are there and show whole.\nOn a terminal of 24 rows every item shows whole at its "
                 "waits.\n");
  for (const char* rows : {"22", "0", "-3", "x", "", "99999999999"}) {
    EXPECT_EQ(Run({"--rows", rows, folder_.string()}, &out, &err), kUsage) << rows;
    EXPECT_EQ(err, "letter-check: --rows takes a number of rows of 23 or more; try 'letter-check --help'\n");
  }
  EXPECT_EQ(Run({folder_.string(), "--rows"}, &out, &err), kUsage);
}

// Widths as the screen makes them: a line is as wide as the columns it
// reaches, a row's worth more for each row it wraps onto.
TEST(FileScan, MeasuresLinesByTheScreensRules) {
  const struct {
    const char* what;
    std::string line;
    uint64_t widest;  // 0 when the line is narrower than the screen
  } cases[] = {
      {"79 columns", std::string(79, 'x'), 0},
      {"80 columns", std::string(80, 'x'), 80},
      {"a tab and a NUL are glyphs", std::string(40, '\t') + std::string(40, '\0'), 80},
      {"a bell takes no column", std::string(40, 'x') + "\a\a\a" + std::string(39, 'x'), 0},
      {"a backspace steps back", std::string(79, 'x') + "\b\by", 0},
      // Past the last column the cursor is on the next row already, and a
      // backspace there stays in its first column.
      {"a backspace after the wrap", std::string(80, 'x') + "\by", 81},
      {"backspaces stop at the left edge", "\b\b\b" + std::string(80, 'x'), 80},
  };
  for (const auto& c : cases) {
    for (const char* end : {"\r\n", "\n", ""}) {
      testing::MemoryDrive drive;
      // Without a line end, the line is the file's last.
      drive.Add("dt9.dat", "short\r\n" + c.line + end + (*end != '\0' ? "short\r\n" : ""));
      const FileFacts facts = ScanFile(drive, "dt9.dat");
      EXPECT_EQ(facts.widest, c.widest) << c.what;
      EXPECT_EQ(facts.wide_count, c.widest > 0 ? 1u : 0u) << c.what;
      if (c.widest > 0 && !facts.wide_lines.empty()) {
        EXPECT_EQ(facts.wide_lines[0].line, 2u) << c.what;
      }
    }
  }
}

// A line wider than a 32-bit count: a sparse file, read where its holes cost
// nothing to read when the machine has such a place.
TEST(FileScan, ALineOfTwoGigabytesIsMeasuredInFull) {
  constexpr uint64_t kColumns = (uint64_t{1} << 31) + 100;
  const bool in_memory = access("/dev/shm", W_OK | X_OK) == 0;
  std::string folder = (in_memory ? std::string("/dev/shm") : fs::temp_directory_path().string()) +
                       "/letter-check-wide-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const fs::path file = fs::path(folder) / "newspapr.dat";
  std::ofstream(file).close();
  fs::resize_file(file, kColumns);
  HostDrive drive(folder);
  const FileFacts facts = ScanFile(drive, "newspapr.dat");
  fs::remove_all(folder);
  EXPECT_EQ(facts.error, 0);
  EXPECT_EQ(facts.lines, 1u);
  EXPECT_EQ(facts.widest, kColumns);
  ASSERT_EQ(facts.wide_lines.size(), 1u);
  EXPECT_EQ(facts.wide_lines[0].columns, kColumns);
  const Finding wide{.kind = Kind::kWide, .menu = "Wistlore", .title = "Paper Route", .file = "newspapr.dat",
                     .at = {1}, .count = 1, .columns = facts.widest};
  EXPECT_NE(Describe(wide).find("line 1 is 2147483748 columns wide and wraps"), std::string::npos)
      << Describe(wide);
}

// The first sample disk, whose long files the tour still reads: what the
// letter did to them is what made them move.
TEST_F(FixtureDisk, TheLongFirstVersionsAreFoundOut) {
  Overlay("long");
  ExpectFindings(Check(),
                 {{.kind = Kind::kUnseen, .file = "NEWSPAPR.DAT", .rows = 21, .room = 17},
                  {.kind = Kind::kUnseen, .file = "hideseek.dat", .rows = 32, .room = 17},
                  {.kind = Kind::kUnseen, .file = "dt18.dat", .rows = 7, .room = 24},
                  {.kind = Kind::kLonePage, .file = "towhom.dat", .at = {2}, .count = 1, .shown = {"A Friend"}},
                  {.kind = Kind::kHeadingAtPageEnd, .file = "AC.DAT", .at = {1}, .count = 1, .shown = {"AMBITION"}}},
                 "the long fixture");
}

// A drive whose file `name` fails after `after` bytes, as a diskette taken
// out during the view would.
class FailingDisk : public Disk {
 public:
  FailingDisk(const fs::path& folder, std::string name, size_t after)
      : drive_(folder.string(), std::move(name), after) {}
  Drive& drive() override { return drive_; }

 private:
  class FailingDrive : public Drive {
   public:
    FailingDrive(std::string folder, std::string name, size_t after)
        : host_(std::move(folder)), name_(std::move(name)), after_(after) {}
    int Open(std::string_view name, std::unique_ptr<DriveFile>* file) override {
      if (int error = host_.Open(name, file); error != 0 || name != name_) return error;
      *file = std::make_unique<FailingFile>(std::move(*file), after_);
      return 0;
    }

   private:
    HostDrive host_;
    std::string name_;
    size_t after_;
  };
  class FailingFile : public DriveFile {
   public:
    FailingFile(std::unique_ptr<DriveFile> file, size_t after) : file_(std::move(file)), left_(after) {}
    int Read(uint8_t* buffer, size_t size, size_t* count) override {
      if (left_ == 0) return kGeneralFailure;
      int error = file_->Read(buffer, std::min(size, left_), count);
      left_ -= *count;
      return error;
    }

   private:
    std::unique_ptr<DriveFile> file_;
    size_t left_;
  };
  FailingDrive drive_;
};

TEST_F(FixtureDisk, AReadThatFailsIsTheLettersRunTimeError) {
  FailingDisk disk(folder_, "dreams.dat", 40);
  ExpectFindings(
      CheckDisk(disk),
      {{.kind = Kind::kCannotRead, .file = "dreams.dat", .dos_error = 162, .report = "Runtime error 162 at "}},
      "a failing read");
}

TEST_F(FixtureDisk, TheCommandLine) {
  Remove("pool.dat");
  std::string out;
  std::string err;
  EXPECT_EQ(Run({"--quiet", folder_.string()}, &out), kFound);
  EXPECT_EQ(out, "1\n");
  EXPECT_EQ(Run({folder_.string()}, &out), kFound);
  EXPECT_EQ(out.substr(out.find('\n') + 1), "1 finding in 75 items.\n");
  EXPECT_EQ(out.substr(0, out.find(':')), "Wistlore, \"Pool\" (pool.dat)");

  // Drive A is the current folder when none is named, as for the letter.
  const fs::path was = fs::current_path();
  fs::current_path(folder_);
  EXPECT_EQ(Run({"-q"}, &out), kFound);
  fs::current_path(was);
  EXPECT_EQ(out, "1\n");

  for (const char* help : {"--help", "-h"}) {
    EXPECT_EQ(Run({help}, &out), kAllWhole);
    EXPECT_EQ(out.rfind("Usage: letter-check [--quiet] [--rows N] [DRIVE]\n", 0), 0u) << out;
    EXPECT_NE(out.find("--version"), std::string::npos) << out;
  }
  EXPECT_EQ(Run({"--version"}, &out), kAllWhole);
  EXPECT_EQ(out, "letter-check " LETTER_VERSION "\n");

  // Every complaint is one line, and what came from outside is quoted.
  const std::string folder = folder_.string();
  const std::string try_help = "; try 'letter-check --help'\n";
  const struct {
    std::vector<std::string> arguments;
    std::string complaint;
  } usage[] = {
      {{"--loud"}, "letter-check: unknown option '--loud'" + try_help},
      {{"-\x1b]0;PWNED\x07\xc2\x9b"}, "letter-check: unknown option '-\\x1B]0;PWNED\\x07\\x9B'" + try_help},
      {{folder, "b\x1b[2J"}, "letter-check: one drive at a time, but 'b\\x1B[2J' follows '" + folder + "'" + try_help},
      {{folder + "/nowhere"},
       "letter-check: cannot use '" + folder + "/nowhere' as drive A: No such file or directory\n"},
      // As the letter has it: a device that holds no diskette is no drive A.
      {{"/dev/null"}, "letter-check: cannot use '/dev/null' as drive A: it is neither a folder nor a floppy image or "
                      "drive\n"},
      // A file is taken for a diskette image; a text file is none, said once.
      {{folder + "/AC.DAT"}, "letter-check: drive A (the diskette in " + folder +
                                 "/AC.DAT) holds no disk the letter can read; the letter stops at its first "
                                 "item with run-time error 157\n"},
  };
  for (const auto& c : usage) {
    EXPECT_EQ(Run(c.arguments, &out, &err), kUsage) << c.complaint;
    EXPECT_EQ(out, "") << c.complaint;
    EXPECT_EQ(err, c.complaint);
  }
}

// With two spellings of one name, the file reported on is the one the letter
// reads, and the command offered rewrites that one.
TEST_F(FixtureDisk, TheFileNamedIsTheFileTheLetterReads) {
  const std::string quotes = Contents(folder_ / "AC.DAT");
  Put("ac.dat", "\"a quote\"\n");
  std::ofstream(folder_ / "AC.DAT", std::ios::binary) << quotes;
  // The findings and the command that mends the file both name the file the
  // letter opens, not its other spelling.
  const std::vector<Finding> found = Check();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].kind, Kind::kLonePage);
  EXPECT_EQ(found[1].kind, Kind::kUnixText);
  for (const Finding& finding : found) EXPECT_EQ(finding.file, "ac.dat") << Describe(finding);
  EXPECT_EQ(found[1].path, (folder_ / "ac.dat").string()) << Describe(found[1]);
}

}  // namespace
}  // namespace letter::check
